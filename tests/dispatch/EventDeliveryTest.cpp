// Raising events in the events containers: listener order, Begin answers, parameters written
// back, the task's own listener, the background manager's map, the event probes, the module
// check, and the messages for requests and events that do not match.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "TestListener.h"
#include "automation/EventParams.h"
#include "nimbo/Module.h"

namespace {

using namespace DovezIduve3;
using nimbo::test::AppFixture;
using nimbo::test::Heard;
using nimbo::test::TestAppListener;
using nimbo::test::TestLoginListener;
using nimbo::test::TestMainWndListener;
using nimbo::test::TestNetworkListener;

using EventDeliveryTest = AppFixture;

// Reduces the journal to the listener behind each entry, in journal order, so a test can check who
// heard an event and in what order by comparing addresses alone.
std::vector<const void*> Who(const std::vector<Heard>& journal) {
    std::vector<const void*> who;
    for (const Heard& heard : journal) {
        who.push_back(heard.listener);
    }
    return who;
}

// Two application listeners; `low` has the lower address.
struct ListenerPair {
    // Both listeners write into the same journal, so their entries interleave in the order the
    // container calls them.
    explicit ListenerPair(nimbo::test::Journal* journal) : a(journal), b(journal) {}
    TestAppListener a;
    TestAppListener b;
    // Picks by comparing addresses, so low() and high() always match the pointer order in which
    // the listener map visits them, whatever the layout of the pair.
    TestAppListener& low() { return &a < &b ? a : b; }
    TestAppListener& high() { return &a < &b ? b : a; }
};

// The container calls its listeners in address order. A nonzero answer from a Begin event stops
// the delivery before the higher listener, and FireEvent then returns 1, so -3 also gives 1. An
// answer to an End event (2001) is ignored: both listeners hear it and the result stays 0.
TEST_F(EventDeliveryTest, ListenersHearByPointerAndABeginAnswerEndsTheDelivery) {
    struct Case {
        int32_t request;
        int32_t event;
        int32_t lowAnswer;
        bool highHears;
        int result;
    } cases[] = {
        {500, 2000, 0, true, 0},
        {500, 2000, 1, false, 1},
        {501, 2002, -3, false, 1},
        {500, 2001, 1, true, 0},  // End events answer nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.request << "/" << c.event << " answer " << c.lowAnswer);
        ListenerPair pair(&m_journal);
        // The higher listener is added first, so the order heard comes from the addresses and not
        // from the order of adding.
        m_app->Listeners().Add(&pair.high(), nullptr);
        m_app->Listeners().Add(&pair.low(), nullptr);
        pair.low().beginAnswer = c.lowAnswer;
        // Drops anything written while the pair was registered, so only the delivery below is
        // compared.
        m_journal.clear();

        // A task for no particular container, carrying the case's request and event numbers.
        TASKINFO task(u"", c.request, c.event);
        EXPECT_EQ(m_app->FireEvent(&task, 1), c.result);
        std::vector<const void*> expected{&pair.low()};
        if (c.highHears) {
            expected.push_back(&pair.high());
        }
        EXPECT_EQ(Who(m_journal), expected);
        // Both are removed so that the next case starts from an empty map, even if its pair reuses
        // these addresses.
        m_app->Listeners().Remove(&pair.a);
        m_app->Listeners().Remove(&pair.b);
    }
}

// AddListener at once sends OnInit_End, with value 1 and no params, to an application listener. A
// login listener hears nothing from it. Adding the same listener again sends it a second time but
// registers it only once, and removing it once is enough for FindListener to report 0.
TEST_F(EventDeliveryTest, ANewApplicationListenerHearsInitEndAtOnce) {
    TestAppListener app(&m_journal);
    TestLoginListener other(&m_journal);
    EXPECT_EQ(m_app->AddListener(&app, nullptr), 0);
    EXPECT_EQ(m_app->AddListener(&other, nullptr), 0);
    EXPECT_EQ(m_app->AddListener(&app, nullptr), 0);  // already there: hears it again
    ASSERT_EQ(m_journal.size(), 2u);
    for (const Heard& heard : m_journal) {
        EXPECT_EQ(heard.listener, &app);
        EXPECT_EQ(heard.event, MethodId::ApplicationEvent::OnInit_End);
        EXPECT_EQ(heard.value, 1);
        EXPECT_FALSE(heard.hasParams);
    }
    EXPECT_EQ(m_app->FindListener(&app), 1);
    EXPECT_EQ(m_app->FindListener(&other), 1);
    // Every reference taken on the listener during the two deliveries has been released again.
    EXPECT_EQ(app.references, 0);
    EXPECT_EQ(m_app->RemoveListener(&app), 0);
    EXPECT_EQ(m_app->FindListener(&app), 0);
}

// A Begin listener gets an IEventParamsInfo over the task's EventParams. Whatever it writes must
// end up in task.params. For example, put_Tag(nullptr) leaves an empty tag, and clear_KeyValue
// leaves no keys.
TEST_F(EventDeliveryTest, WhatABeginListenerWritesFlowsBackIntoTheTask) {
    EventParams start;
    start.id = u"id";
    start.context = 7;
    start.tag = u"tag";
    start.keyValue = {{u"k1", u"v1"}};
    struct Case {
        const char* name;
        std::function<void(IEventParamsInfo*)> write;
        std::function<void(EventParams&)> expect;
    } cases[] = {
        {"set a key", [](IEventParamsInfo* p) { p->put_KeyValue(u"k2", u"v2"); },
         [](EventParams& e) { e.keyValue[u"k2"] = u"v2"; }},
        {"clear the keys", [](IEventParamsInfo* p) { p->clear_KeyValue(); },
         [](EventParams& e) { e.keyValue.clear(); }},
        {"fields",
         [](IEventParamsInfo* p) {
             p->put_ID(u"new");
             p->put_Context(-9);
             p->put_Tag(nullptr);
             p->put_Asyn(1);
         },
         [](EventParams& e) {
             e.id = u"new";
             e.context = -9;
             e.tag.clear();
             e.asyn = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestAppListener listener(&m_journal);
        listener.onParams = c.write;
        m_app->Listeners().Add(&listener, nullptr);
        TASKINFO task(u"", 500, 2000);
        // Each case starts from its own copy of start, so the edits of one case never show in the
        // next.
        task.params = std::make_unique<EventParams>(start);
        m_app->FireEvent(&task, 0);
        // The expected value is start with the case's own edits, compared as a whole so that no
        // other field may change.
        EventParams expected = start;
        c.expect(expected);
        EXPECT_EQ(*task.params, expected);
        m_app->Listeners().Remove(&listener);
    }
}

// The listener takes its own reference to the params object and keeps it. The task is then
// destroyed, and a later write through the kept pointer must still succeed without reaching the
// gone task. The final Release returns 0, so the listener's reference was the last one.
TEST_F(EventDeliveryTest, AParamsObjectKeptByTheListenerNoLongerWritesIntoTheTask) {
    TestAppListener listener(&m_journal);
    IEventParamsInfo* kept = nullptr;
    listener.onParams = [&](IEventParamsInfo* p) {
        p->AddRef();
        kept = p;
    };
    m_app->Listeners().Add(&listener, nullptr);
    {
        // The inner scope ends the task before the late write below.
        TASKINFO task(u"", 500, 2000);
        task.params = std::make_unique<EventParams>();
        m_app->FireEvent(&task, 0);
    }
    ASSERT_NE(kept, nullptr);
    kept->put_KeyValue(u"late", u"write");
    EXPECT_EQ(kept->Release(), 0);
}

// When task.listener is set, FireEvent delivers only to that listener, registered or not. It
// returns that listener's Begin answer as it is (4), not 1. The registered listener's answer 1 is
// never asked for.
TEST_F(EventDeliveryTest, ATaskForOneListenerReachesItEvenUnregistered) {
    TestAppListener registered(&m_journal);
    TestAppListener stranger(&m_journal);
    m_app->Listeners().Add(&registered, nullptr);
    registered.beginAnswer = 1;
    stranger.beginAnswer = 4;

    TASKINFO task(u"", 500, 2000);
    // The listener is cast to its IPVCUnknown base before the cast to an integer, so the task
    // holds the address of that base.
    task.listener = reinterpret_cast<intptr_t>(static_cast<IPVCUnknown*>(&stranger));
    EXPECT_EQ(m_app->FireEvent(&task, 0), 4);
    EXPECT_EQ(Who(m_journal), std::vector<const void*>{&stranger});

    // After the listener is removed from the map, naming it in the task still reaches it.
    m_app->Listeners().Remove(&registered);
    task.listener = reinterpret_cast<intptr_t>(static_cast<IPVCUnknown*>(&registered));
    m_journal.clear();
    m_app->FireEvent(&task, 0);
    EXPECT_EQ(Who(m_journal), std::vector<const void*>{&registered});
}

// Listeners of the second map hear before the container's own listeners, and this holds even when
// the task names a listener. A nonzero Begin answer from the second map (1) neither stops the
// delivery nor changes the result. A null map ends this.
TEST_F(EventDeliveryTest, TheSecondMapHearsFirstAndItsAnswersDoNotCount) {
    TestAppListener background(&m_journal);
    TestAppListener own(&m_journal);
    background.beginAnswer = 1;
    CListenerMap second;
    second.Add(&background, nullptr);
    m_app->Listeners().Add(&own, nullptr);
    m_app->SetSecondListenerMap(&second);

    TASKINFO task(u"", 501, 2002);
    EXPECT_EQ(m_app->FireEvent(&task, 0), 0);
    EXPECT_EQ(Who(m_journal), (std::vector<const void*>{&background, &own}));

    m_journal.clear();
    // Naming own does not skip the second map: background still hears first.
    task.listener = reinterpret_cast<intptr_t>(static_cast<IPVCUnknown*>(&own));
    m_app->FireEvent(&task, 0);
    EXPECT_EQ(Who(m_journal), (std::vector<const void*>{&background, &own}));

    m_journal.clear();
    m_app->SetSecondListenerMap(nullptr);
    m_app->FireEvent(&task, 0);
    EXPECT_EQ(Who(m_journal), std::vector<const void*>{&own});
}

// Before a listener is called, it is asked whether it has the event. A listener that denies the
// name asked for is probed and then skipped. A listener that does not answer for the interface is
// never probed. Only the third listener hears the event.
TEST_F(EventDeliveryTest, OnlyListenersThatNameTheEventHearIt) {
    TestAppListener unnamed(&m_journal);
    TestAppListener foreign(&m_journal);
    TestAppListener hearing(&m_journal);
    unnamed.unnamed = {MethodId::ApplicationEvent::OnInit_Begin};
    foreign.answersInterface = false;
    for (TestAppListener* listener : {&unnamed, &foreign, &hearing}) {
        m_app->Listeners().Add(listener, nullptr);
    }
    TASKINFO task(u"", 500, 2000);
    m_app->FireEvent(&task, 0);
    EXPECT_EQ(Who(m_journal), std::vector<const void*>{&hearing});
    EXPECT_EQ(unnamed.probes,
              std::vector<std::u16string>{u"DAZUDIZIDO3VUR.IApplicationEvent/OnInit_Begin"});
    EXPECT_TRUE(foreign.probes.empty());
    // After the delivery, each listener must have its reference count back at 0.
    for (TestAppListener* listener : {&unnamed, &foreign, &hearing}) {
        EXPECT_EQ(listener->references, 0) << "every interface taken is given back";
    }
}

// A listener of a library that is gone stays registered and is skipped; one added with module 0
// is never checked.
TEST_F(EventDeliveryTest, AListenerOfAnUnloadedLibraryIsSkipped) {
    // A listener is created inside a separately loaded library and registered with that library's
    // handle, and a local listener is registered with module 0. While the library is loaded, the
    // foreign listener records its calls in buffer, a buffer owned by the test.
    const HMODULE library = LoadLibraryW(nimbo::Utf8ToWide(NIMBO_TEST_LISTENER_FILE).c_str());
    ASSERT_NE(library, nullptr);
    const auto create =
        reinterpret_cast<CreateTestListenerFn>(GetProcAddress(library, kCreateTestListener));
    ASSERT_NE(create, nullptr);
    TestListenerBuffer buffer{};
    IApplicationEvent* foreign = create(&buffer);
    TestAppListener local(&m_journal);
    m_app->AddListener(foreign, library);
    m_app->AddListener(&local, nullptr);

    TASKINFO task(u"", 501, 2003);
    m_app->FireEvent(&task, 1);
    // buffer.count is the number of calls recorded so far; the latest entry must be for method
    // 2003.
    const int32_t heardWhileLoaded = buffer.count;
    EXPECT_EQ(buffer.entries[heardWhileLoaded - 1].method, 2003);

    // The first pointer-sized word of the object is its method table pointer. It is read before
    // the unload so that the check after FreeLibrary can confirm no module holds that address.
    const void* methodTable = *reinterpret_cast<void* const*>(foreign);
    ASSERT_TRUE(FreeLibrary(library));
    ASSERT_EQ(nimbo::GetModuleHandleFromAddress(methodTable), nullptr) << "library still mapped";
    m_journal.clear();
    // The foreign listener is skipped without a call, so count stays the same. It also stays
    // registered, because FindListener still gives 1.
    m_app->FireEvent(&task, 1);
    EXPECT_EQ(buffer.count, heardWhileLoaded);
    EXPECT_EQ(Who(m_journal), std::vector<const void*>{&local});
    EXPECT_EQ(m_app->FindListener(foreign), 1);
}

// The container to raise in, the task, and the message the log must show; nobody hears it.
struct MismatchCase {
    // Each case picks the container to raise in, a request and event that the container cannot
    // pair, and the message the log must show.
    int container;  // 0 application, 1 login manager, 2 network manager
    int32_t request;
    int32_t event;
    const char* message;
};

// An unknown request logs the container stub's message. A known request with an event it does not
// own logs that request's Fire_ message. In both cases FireEvent returns 0 and no listener hears
// anything.
TEST_F(EventDeliveryTest, MismatchedRequestsAndEventsAreLoggedAndNotDelivered) {
    CDiagLog::Init(5);
    TestAppListener app(&m_journal);
    TestLoginListener login(&m_journal);
    TestNetworkListener network(&m_journal);
    m_app->Listeners().Add(&app, nullptr);
    m_app->GetLoginManager().Listeners().Add(&login, nullptr);
    m_app->GetNetworkManager().Listeners().Add(&network, nullptr);
    const MismatchCase cases[] = {
        {0, 504, 2000, "CApplicationEventStub失败，未知的reqid！"},
        {0, 500, 2002, "Fire_OnInit失败，未知的rspid！"},
        {0, 501, 2001, "Fire_OnExit失败，未知的rspid！"},
        {0, 502, 2005, "Fire_OnServerStateInfo_Changed失败，未知的rspid！"},
        {0, 503, 2004, "Fire_OnFileSyncInfo_Changed失败，未知的rspid！"},
        {1, 2006, 2000, "CLoginManagerEventStub失败，未知的reqid！"},
        {1, 2002, 2000, "Fire_OnCancelLogining失败，未知的rspid！"},
        {1, 2005, 2001, "Fire_OnLogin失败，未知的rspid！"},
        {1, 2007, 2003, "Fire_OnLogout失败，未知的rspid！"},
        {1, 2008, 2000, "Fire_OnEnrol失败，未知的rspid！"},
        {1, 2009, 2007, "Fire_OnDownloadKey失败，未知的rspid！"},
        {1, 2010, 2008, "Fire_OnUploadKey失败，未知的rspid！"},
        {2, 1999, 2000, "CNetworkManagerEventStub失败，未知的reqid！"},
        {2, 2000, 2003, "Fire_OnDownloadFile失败，未知的rspid！"},
        {2, 2001, 2000, "Fire_OnUploadFile失败，未知的rspid！"},
        {2, 2002, 2009, "Fire_OnIncrementDownloadFile失败，未知的rspid！"},
        {2, 2003, 2012, "Fire_OnIncrementUploadFile失败，未知的rspid！"},
        {2, 2004, 2011, "Fire_OnDownloadHeadImage失败，未知的rspid！"},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.message);
        // The log length before the case is kept so that find searches only the text written by
        // this case.
        const size_t before = LogText().size();
        TASKINFO task(u"", c.request, c.event);
        const int result = c.container == 0   ? m_app->FireEvent(&task, 0)
                           : c.container == 1 ? m_app->GetLoginManager().FireEvent(&task, 0)
                                              : m_app->GetNetworkManager().FireEvent(&task, 0);
        EXPECT_EQ(result, 0);
        EXPECT_NE(LogText().find(c.message, before), std::string::npos);
    }
    // No listener heard any of the mismatched tasks.
    EXPECT_TRUE(m_journal.empty());

    // ProcessEvent with a null task writes a message of its own in each of the three containers.
    m_app->ProcessEvent(&app, nullptr, 0);
    m_app->GetLoginManager().ProcessEvent(&login, nullptr, 0);
    m_app->GetNetworkManager().ProcessEvent(&network, nullptr, 0);
    const std::string log = LogText();
    for (const char* message : {"CPluginApplication::ProcessEvent失败，TASKINFO为NULL！",
                                "CLoginManager::ProcessEvent失败，TASKINFO为NULL！",
                                "CNetworkManager::ProcessEvent失败，TASKINFO为NULL！"}) {
        EXPECT_NE(log.find(message), std::string::npos) << message;
    }
}

// One event raised in a manager, as the listener hears it.
struct ManagerEventCase {
    bool network;
    int32_t request;
    int32_t event;
    // withParams is whether the task carries an EventParams. heardWithParams is whether the
    // listener received a params object. Login events hear one even when the task has none.
    bool withParams;
    bool heardWithParams;
    int32_t beginAnswer;
    // Only some events pass FireEvent's value on to the listener; the others hear 0.
    intptr_t heardValue;
    int result;
};

// Each manager event reaches exactly one listener method, and the journal records which one. A
// nonzero Begin answer gives the result 1, so the answers 3 and 2 both expect 1.
TEST_F(EventDeliveryTest, ManagerEventsReachTheirMethods) {
    constexpr intptr_t kValue = 42;
    const ManagerEventCase cases[] = {
        {false, 2003, 2000, false, true, 0, kValue, 0},  // OnLogin_End: an empty params object
        {false, 2005, 2000, true, true, 0, kValue, 0},
        {false, 2002, 2008, false, true, 0, 0, 0},       // OnCancelLogining
        {false, 2007, 2001, true, true, 3, 0, 3},        // OnLogout_Begin answers
        {false, 2009, 2006, true, true, 0, 0, 0},        // OnDownloadKey_Process
        {false, 2010, 2007, false, true, 0, kValue, 0},  // OnUpdateKey
        {true, 2001, 2004, true, true, 0, kValue, 0},    // OnUploadFile_End
        {true, 2000, 2001, false, false, 0, kValue, 0},  // no params: no params object
        {true, 2002, 2006, true, true, 2, 0, 2},         // OnIncrementDownloadFile_Begin
        {true, 2004, 2014, false, false, 0, 0, 0},       // OnDownloadHeadImage_Process
    };
    for (const ManagerEventCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << "/" << c.event);
        m_journal.clear();
        TestLoginListener login(&m_journal);
        TestNetworkListener network(&m_journal);
        // Both listeners are set, since which one is registered depends on the case.
        login.beginAnswer = network.beginAnswer = c.beginAnswer;
        TASKINFO task(c.network ? TASKINFO::kNetworkManager : TASKINFO::kLoginManager, c.request,
                      c.event);
        if (c.withParams) {
            task.params = std::make_unique<EventParams>();
        }
        int result = 0;
        if (c.network) {
            m_app->GetNetworkManager().Listeners().Add(&network, nullptr);
            result = m_app->GetNetworkManager().FireEvent(&task, kValue);
            m_app->GetNetworkManager().Listeners().Remove(&network);
        } else {
            m_app->GetLoginManager().Listeners().Add(&login, nullptr);
            result = m_app->GetLoginManager().FireEvent(&task, kValue);
            m_app->GetLoginManager().Listeners().Remove(&login);
        }
        EXPECT_EQ(result, c.result != 0 ? 1 : 0);
        ASSERT_EQ(m_journal.size(), 1u);
        EXPECT_EQ(m_journal[0].event, c.event);
        EXPECT_EQ(m_journal[0].value, c.heardValue);
        EXPECT_EQ(m_journal[0].hasParams, c.heardWithParams);
    }
}

// Request 2000 with event 2000 reaches every listener and returns 0, even though the low listener
// answers 1. With event 2001 and params, the low listener's answer 1 stops the delivery, FireEvent
// returns 1, and the listener hears 27, the first element of the array whose address is the value.
// Request 0 reaches no listener.
TEST_F(EventDeliveryTest, MainWindowCommandsReachOnCommandAndOnCommandEx) {
    CMainWndManager& manager = m_app->GetMainWndManager();
    TestMainWndListener first(&m_journal);
    TestMainWndListener second(&m_journal);
    manager.Listeners().Add(&first, nullptr);
    manager.Listeners().Add(&second, nullptr);
    TestMainWndListener& low = &first < &second ? first : second;
    low.beginAnswer = 1;
    // The value passed to FireEvent is the address of this array.
    int32_t command[3] = {27, 5, 6};
    const intptr_t value = reinterpret_cast<intptr_t>(command);

    TASKINFO plain(u"", 2000, 2000);
    EXPECT_EQ(manager.FireEvent(&plain, value), 0);
    EXPECT_EQ(m_journal.size(), 2u);

    m_journal.clear();
    TASKINFO ex(u"", 2000, 2001);
    ex.params = std::make_unique<EventParams>();
    EXPECT_EQ(manager.FireEvent(&ex, value), 1);
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].listener, &low);
    EXPECT_EQ(m_journal[0].value, 27);

    m_journal.clear();
    // Request 0 is not a main window request, so nothing is delivered and the result is 0.
    TASKINFO other(u"", 0, 2000);
    EXPECT_EQ(manager.FireEvent(&other, value), 0);
    EXPECT_TRUE(m_journal.empty());
}

}  // namespace
