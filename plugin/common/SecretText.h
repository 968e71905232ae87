// A password on its way from the window to the account server: one owned UTF-16 buffer that is
// moved from holder to holder, never copied, and wiped when its last holder lets go. Belongs to
// whichever thread holds it, one at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CSecretText {
public:
    CSecretText() = default;
    explicit CSecretText(std::u16string_view text);
    ~CSecretText() { Wipe(); }
    CSecretText(CSecretText&& other) noexcept;
    CSecretText& operator=(CSecretText&& other) noexcept;
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;

    // Takes the text out of a string, which is wiped and left empty.
    static CSecretText Take(std::u16string& text);
    // Overwrites a string's characters before emptying it.
    static void WipeString(std::u16string& text);
    static void WipeString(std::string& text);

    std::u16string_view View() const { return {m_text.get(), m_length}; }
    bool IsEmpty() const { return m_length == 0; }
    void Wipe();

private:
    std::unique_ptr<char16_t[]> m_text;
    std::size_t m_length = 0;
};
