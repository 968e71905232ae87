// Listeners of the four event interfaces, living in the test program, that write every event they
// hear into a journal the test owns. A test chooses per listener whether it answers its event
// interface at all, which events its GetIDsOfNames leaves unnamed (id 0), what its Begin events
// answer and what it does with the parameters it is handed.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DovezIduve3/Automation.h"
#include "dispatch/EventStub.h"
#include "nimbo/System.h"

namespace nimbo::test {

// One journal entry: the listener that heard the event, the number its override passes, the value,
// whether a params object came along, and the calling thread. Tests use it to check order, counts
// and thread.
struct Heard {
    const void* listener;
    int32_t event;
    intptr_t value;  // the End value or the first command value; 0 for Begin and Notice events
    bool hasParams;
    DWORD thread;
};

using Journal = std::vector<Heard>;

// Supplies lookup, reference counting and journaling for any event interface. Each subclass only
// maps its event methods to numbers starting at 2000.
template <class Interface>
class TestListener : public Interface {
public:
    explicit TestListener(Journal* journal) : m_journal(journal) {}
    TestListener(const TestListener&) = delete;
    TestListener& operator=(const TestListener&) = delete;

    // Settings a test changes before handing the listener over. While answersInterface is false,
    // only the kIPVCUnknown name is answered.
    bool answersInterface = true;
    std::set<int32_t> unnamed;
    int32_t beginAnswer = 0;
    std::function<void(DovezIduve3::IEventParamsInfo*)> onParams;
    int32_t references = 0;
    std::vector<std::u16string> probes;  // "interface/method" as GetIDsOfNames received them

    // A null name is read as empty and refused. On success the listener is returned as Interface
    // and AddRef raises references, so a test can see how many references the caller took.
    HRESULT QueryInterface(const char16_t* name, void** object) override {
        const std::u16string_view asked = name != nullptr ? name : u"";
        if (!(answersInterface && asked == Table().InterfaceName()) &&
            asked != DovezIduve3::InterfaceName::kIPVCUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    // The counts only record. Nothing is freed at zero, and Destroy is ignored, because the test
    // owns the listener.
    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void Destroy(int32_t) override {}
    // Every probe is recorded before answering, so lookups that fail are visible too. An id is
    // returned only when the interface name matches this listener's table, the table knows the
    // method, and the id is not in unnamed. Otherwise the result is E_FAIL and *id is left
    // untouched.
    HRESULT GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                          int32_t* id) override {
        probes.push_back(std::u16string(interfaceName) + u"/" + methodName);
        int32_t found = 0;
        if (std::u16string_view(interfaceName) != Table().InterfaceName() ||
            !Table().FindId(methodName, &found) || unnamed.contains(found)) {
            return E_FAIL;
        }
        *id = found;
        return S_OK;
    }
    // The generic Invoke always fails, so events can only arrive through the typed overrides.
    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }

protected:
    // Begin events are journaled with value 0, then answer is set to beginAnswer, which lets the
    // test decide what the caller sees.
    HRESULT Begin(int32_t event, DovezIduve3::IEventParamsInfo* params, int32_t* answer) {
        Hear(event, 0, params);
        *answer = beginAnswer;
        return S_OK;
    }
    // The entry is written before onParams runs, so it is recorded whatever the callback does. The
    // result is always S_OK.
    HRESULT Hear(int32_t event, intptr_t value, DovezIduve3::IEventParamsInfo* params) {
        m_journal->push_back({this, event, value, params != nullptr, GetCurrentThreadId()});
        if (onParams && params != nullptr) {
            onParams(params);
        }
        return S_OK;
    }

private:
    // The method table for Interface supplies both the name QueryInterface accepts and the ids
    // GetIDsOfNames returns.
    static const CMethodTable& Table() { return EventTableOf<Interface>::Get(); }

    // Not owned: the journal must outlive the listener.
    Journal* m_journal;
};

// Application events are numbered 2000 to 2005 in declaration order. OnServerStateInfo_Changed
// carries no value, so it journals 0.
class TestAppListener : public TestListener<DovezIduve3::IApplicationEvent> {
public:
    using TestListener::TestListener;
    HRESULT OnInit_Begin(DovezIduve3::IEventParamsInfo* p, int32_t* answer) override {
        return Begin(2000, p, answer);
    }
    HRESULT OnInit_End(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2001, v, p);
    }
    HRESULT OnExit_Begin(DovezIduve3::IEventParamsInfo* p, int32_t* answer) override {
        return Begin(2002, p, answer);
    }
    HRESULT OnExit_End(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2003, v, p);
    }
    HRESULT OnServerStateInfo_Changed(DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2004, 0, p);
    }
    HRESULT OnFileSyncInfo_Changed(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2005, v, p);
    }
};

// Login events are numbered 2000 to 2008 in declaration order. OnLogin_End takes 2000 because no
// Begin precedes it, so these numbers do not follow the network listener's Begin/End/Process
// pattern.
class TestLoginListener : public TestListener<DovezIduve3::ILoginManagerEvent> {
public:
    using TestListener::TestListener;
    HRESULT OnLogin_End(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2000, v, p);
    }
    HRESULT OnLogout_Begin(DovezIduve3::IEventParamsInfo* p, int32_t* answer) override {
        return Begin(2001, p, answer);
    }
    HRESULT OnLogout_End(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2002, v, p);
    }
    HRESULT OnEnrol_End(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2003, v, p);
    }
    HRESULT OnDownloadKey_Begin(DovezIduve3::IEventParamsInfo* p, int32_t* answer) override {
        return Begin(2004, p, answer);
    }
    HRESULT OnDownloadKey_End(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2005, v, p);
    }
    HRESULT OnDownloadKey_Process(DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2006, 0, p);
    }
    HRESULT OnUpdateKey(intptr_t v, DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2007, v, p);
    }
    HRESULT OnCancelLogining(DovezIduve3::IEventParamsInfo* p) override { return Hear(2008, 0, p); }
};

// Events 2000 + 3k are Begin, 2001 + 3k End, 2002 + 3k Process (k = 0 to 4).
class TestNetworkListener : public TestListener<DovezIduve3::INetworkManagerEvent> {
public:
    using TestListener::TestListener;
    using Params = DovezIduve3::IEventParamsInfo;
    HRESULT OnDownloadFile_Begin(Params* p, int32_t* a) override { return Begin(2000, p, a); }
    HRESULT OnDownloadFile_End(intptr_t v, Params* p) override { return Hear(2001, v, p); }
    HRESULT OnDownloadFile_Process(Params* p) override { return Hear(2002, 0, p); }
    HRESULT OnUploadFile_Begin(Params* p, int32_t* a) override { return Begin(2003, p, a); }
    HRESULT OnUploadFile_End(intptr_t v, Params* p) override { return Hear(2004, v, p); }
    HRESULT OnUploadFile_Process(Params* p) override { return Hear(2005, 0, p); }
    HRESULT OnIncrementDownloadFile_Begin(Params* p, int32_t* a) override {
        return Begin(2006, p, a);
    }
    HRESULT OnIncrementDownloadFile_End(intptr_t v, Params* p) override { return Hear(2007, v, p); }
    HRESULT OnIncrementDownloadFile_Process(Params* p) override { return Hear(2008, 0, p); }
    HRESULT OnIncrementUploadFile_Begin(Params* p, int32_t* a) override {
        return Begin(2009, p, a);
    }
    HRESULT OnIncrementUploadFile_End(intptr_t v, Params* p) override { return Hear(2010, v, p); }
    HRESULT OnIncrementUploadFile_Process(Params* p) override { return Hear(2011, 0, p); }
    // k = 4: head image events take 2012, 2013 and 2014.
    HRESULT OnDownloadHeadImage_Begin(Params* p, int32_t* a) override { return Begin(2012, p, a); }
    HRESULT OnDownloadHeadImage_End(intptr_t v, Params* p) override { return Hear(2013, v, p); }
    HRESULT OnDownloadHeadImage_Process(Params* p) override { return Hear(2014, 0, p); }
};

// Journals the command as the value; OnCommandEx answers beginAnswer.
class TestMainWndListener : public TestListener<DovezIduve3::IMainWndManagerEvent> {
public:
    using TestListener::TestListener;
    // The two int32 arguments after the command are dropped; only the command reaches the journal.
    HRESULT OnCommand(int32_t command, int32_t, int32_t,
                      DovezIduve3::IEventParamsInfo* p) override {
        return Hear(2000, command, p);
    }
    // Journaled as 2001 with the command as value, then answered like a Begin event.
    HRESULT OnCommandEx(int32_t command, int32_t, int32_t, DovezIduve3::IEventParamsInfo* p,
                        int32_t* answer) override {
        Hear(2001, command, p);
        *answer = beginAnswer;
        return S_OK;
    }
};

}  // namespace nimbo::test
