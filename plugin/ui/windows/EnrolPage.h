// The registration page of the login window: the e-mail box with its completion list, the
// password and confirmation boxes, the register button with its busy animation and the error
// label. It checks the input in the designed order, hands e-mail and password to the login
// manager and shows the outcome. The completion list follows the e-mail text on a 200 ms timer
// from the first change on. UI thread, inside its window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nimbo/WinTypes.h"
#include "ui/toolkit/Event.h"

namespace X {

class BusyAnimation;
class CLoginWnd;
class Control;
class EditBox;
class Label;
class PictureButton;
class PopupMenu;

class CEnrolPage {
public:
    static constexpr unsigned kSuggestionTickMs = 200;
    static constexpr int kSuggestionWidth = 188;

    explicit CEnrolPage(CLoginWnd& window);
    ~CEnrolPage();

    void Build(Control& page);
    void OnEvent(const Event& event);
    // Enter in a box of the page: picks the selected suggestion while the list shows, else
    // submits. Up and Down move the selection. True when the key was used.
    bool OnKey(UINT key);
    void Submit();
    bool IsBusy() const { return m_busy; }
    void OnEnrolEnd(intptr_t result);
    void ShowError(const std::u16string& text);
    const std::u16string& ErrorText() const;

    // One tick of the completion timer; the timer calls it.
    void UpdateSuggestions();
    const std::vector<std::u16string>& Suggestions() const { return m_suggestions; }
    bool ShowsSuggestions() const;
    // The selected row's index; -1 when none is selected.
    int SelectedSuggestion() const;
    void HideSuggestions();
    PopupMenu* SuggestionList() const { return m_list.get(); }
    EditBox& EmailBox() { return *m_email; }

private:
    void StartTimer();
    void ShowSuggestions();
    void MoveSelection(int step);
    void TakeSuggestion(int index);
    void SetBusy(bool busy);

    CLoginWnd& m_window;
    EditBox* m_email = nullptr;
    EditBox* m_password = nullptr;
    EditBox* m_confirm = nullptr;
    PictureButton* m_submit = nullptr;
    BusyAnimation* m_spinner = nullptr;
    Label* m_error = nullptr;
    Control* m_strip = nullptr;
    std::unique_ptr<PopupMenu> m_list;
    std::vector<std::u16string> m_suggestions;
    std::u16string m_lastSeen;
    int m_timer = 0;
    bool m_busy = false;
};

}  // namespace X
