/*
 * Turns the host's transfer requests into tasks on the sync worker and routes the tasks' events
 * back to listeners. Each interface stub carries its method id and arguments across threads. On
 * the user-interface thread, DispatchMethod finds that id in kCalls and runs the matching Impl.
 * The whole-file and head-picture Impls build a task that holds the current account, a copy of the
 * caller's event parameters and a request number, then submit it. The incremental Impls do no
 * work. Events raised by the tasks come back through ProcessEvent, which looks up their request
 * and event in kRoutes to reach the listener's method.
 */
#include "NetworkManager.h"

#include "BackgroundManager.h"
#include "DataCacheInfo.h"
#include "automation/EventParamsInfo.h"
#include "dispatch/EventRoutes.h"
#include "tasks/TaskDownloadFile.h"
#include "tasks/TaskHeadImage.h"
#include "tasks/TaskUploadFile.h"

namespace {

using namespace DovezIduve3;
namespace Id = DovezIduve3::MethodId::NetworkManager;
namespace Event = DovezIduve3::MethodId::NetworkManagerEvent;
using Events = INetworkManagerEvent;
using TransferEvent = EventRoute<INetworkManagerEvent>;

// One entry for each of the five Request values, each paired with the diagnostic text DeliverEvent
// uses for that request.
constexpr RequestRoute kRequests[] = {
    {CNetworkManager::kRequestDownloadFile, u"Fire_OnDownloadFile失败，未知的rspid！"},
    {CNetworkManager::kRequestUploadFile, u"Fire_OnUploadFile失败，未知的rspid！"},
    {CNetworkManager::kRequestIncrementDownloadFile,
     u"Fire_OnIncrementDownloadFile失败，未知的rspid！"},
    {CNetworkManager::kRequestIncrementUploadFile,
     u"Fire_OnIncrementUploadFile失败，未知的rspid！"},
    {CNetworkManager::kRequestDownloadHeadImage, u"Fire_OnDownloadHeadImage失败，未知的rspid！"},
};

// Fifteen routes: each of the five requests has a Begin, an End and a Process event, and each
// route names the listener method that receives it. A task's events only reach a listener when
// both the request and the event id appear here together.
constexpr TransferEvent kEvents[] = {
    {CNetworkManager::kRequestDownloadFile, Event::OnDownloadFile_Begin,
     &Events::OnDownloadFile_Begin},
    {CNetworkManager::kRequestDownloadFile, Event::OnDownloadFile_End, &Events::OnDownloadFile_End},
    {CNetworkManager::kRequestDownloadFile, Event::OnDownloadFile_Process,
     &Events::OnDownloadFile_Process},
    {CNetworkManager::kRequestUploadFile, Event::OnUploadFile_Begin, &Events::OnUploadFile_Begin},
    {CNetworkManager::kRequestUploadFile, Event::OnUploadFile_End, &Events::OnUploadFile_End},
    {CNetworkManager::kRequestUploadFile, Event::OnUploadFile_Process,
     &Events::OnUploadFile_Process},
    {CNetworkManager::kRequestIncrementDownloadFile, Event::OnIncrementDownloadFile_Begin,
     &Events::OnIncrementDownloadFile_Begin},
    {CNetworkManager::kRequestIncrementDownloadFile, Event::OnIncrementDownloadFile_End,
     &Events::OnIncrementDownloadFile_End},
    {CNetworkManager::kRequestIncrementDownloadFile, Event::OnIncrementDownloadFile_Process,
     &Events::OnIncrementDownloadFile_Process},
    {CNetworkManager::kRequestIncrementUploadFile, Event::OnIncrementUploadFile_Begin,
     &Events::OnIncrementUploadFile_Begin},
    {CNetworkManager::kRequestIncrementUploadFile, Event::OnIncrementUploadFile_End,
     &Events::OnIncrementUploadFile_End},
    {CNetworkManager::kRequestIncrementUploadFile, Event::OnIncrementUploadFile_Process,
     &Events::OnIncrementUploadFile_Process},
    {CNetworkManager::kRequestDownloadHeadImage, Event::OnDownloadHeadImage_Begin,
     &Events::OnDownloadHeadImage_Begin},
    {CNetworkManager::kRequestDownloadHeadImage, Event::OnDownloadHeadImage_End,
     &Events::OnDownloadHeadImage_End},
    {CNetworkManager::kRequestDownloadHeadImage, Event::OnDownloadHeadImage_Process,
     &Events::OnDownloadHeadImage_Process},
};

// Bundles the two diagnostic texts with both tables so that ProcessEvent can hand everything to
// DeliverEvent in one argument.
const EventRoutes<INetworkManagerEvent> kRoutes{
    u"CNetworkManager::ProcessEvent失败，TASKINFO为NULL！",
    u"CNetworkManagerEventStub失败，未知的reqid！",
    kRequests,
    kEvents,
    true,
};

// Six entries, one per interface stub. A carried call whose id is missing here reaches no Impl.
constexpr CallEntry<CNetworkManager> kCalls[] = {
    {Id::get_App, kRunCall<&CNetworkManager::GetAppImpl>},
    {Id::DownloadFile, kRunCall<&CNetworkManager::DownloadFileImpl>},
    {Id::UploadFile, kRunCall<&CNetworkManager::UploadFileImpl>},
    {Id::IncrementDownloadFile, kRunCall<&CNetworkManager::IncrementDownloadFileImpl>},
    {Id::IncrementUploadFile, kRunCall<&CNetworkManager::IncrementUploadFileImpl>},
    {Id::DownloadHeadImage, kRunCall<&CNetworkManager::DownloadHeadImageImpl>},
};

// Texts of the host's call, cut to the longest the tasks keep.
std::u16string Cut(const char16_t* text) {
    // A null text from the host becomes an empty string rather than being dereferenced.
    std::u16string copy = text != nullptr ? text : u"";
    // Texts longer than the limit lose their tail: a path 5 characters over kLongestText keeps
    // only its first kLongestText characters.
    if (copy.size() > FileTransferParams::kLongestText) {
        copy.resize(FileTransferParams::kLongestText);
    }
    return copy;
}

// Only the two texts are cut; fileType and mode pass through unchanged.
FileTransferParams MakeTransferParams(const char16_t* localPath, int32_t fileType,
                                      const char16_t* moduleVersion, int32_t mode) {
    return FileTransferParams{Cut(localPath), fileType, Cut(moduleVersion), mode};
}

// The events of a task carry a copy of the caller's parameters (none when there are none).
TaskEventTemplate MakeEvents(int32_t request, IEventParamsInfo* params) {
    // The request number travels with the task so that its events can be matched against kRoutes
    // when they come back.
    return TaskEventTemplate{
        TASKINFO::kNetworkManager, request, 0,
        params != nullptr ? CEventParamsInfo::ReadFrom(*params) : EventParams()};
}

// A request with a non-zero Asyn runs on the caller's thread inside the call.
bool IsAsyn(IEventParamsInfo* params) {
    // Null parameters count as not Asyn, so the task is queued rather than run inside the call.
    return params != nullptr && params->get_Asyn() != 0;
}

}  // namespace

// Holds references only; the application, cache and background manager must outlive this manager.
CNetworkManager::CNetworkManager(ICallCarrier& carrier, IApplication& application,
                                 CDataCacheInfo& cache, CBackgroundManager& background)
    : CEventsContainer(kNetworkManagerTable, carrier),
      m_application(application),
      m_cache(cache),
      m_background(background) {}

// Nothing to set up or tear down: all state lives in the referenced objects.
void CNetworkManager::Init() {}

void CNetworkManager::Exit() {}

// Runs on the user-interface thread with a call the carrier delivered; RunByTable picks the kCalls
// entry by the call's method id.
void CNetworkManager::DispatchMethod(const PluginCall& call) {
    RunByTable(this, call, kCalls);
}

// The task's request and event id choose the listener method through kRoutes.
int CNetworkManager::ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) {
    return DeliverEvent(kRoutes, listener, task, value);
}

// get_App goes through the carrier too, so the pointer is produced by GetAppImpl on the
// user-interface thread.
IApplication* CNetworkManager::get_App() {
    return CallForPointer<IApplication*>(Id::get_App);
}
// Each transfer stub forwards all of its arguments with its method id and returns the result of
// the carried call.
int32_t CNetworkManager::DownloadFile(const char16_t* localPath, int32_t fileType,
                                      const char16_t* moduleVersion, int32_t mode, intptr_t tag,
                                      IEventParamsInfo* params) {
    return CallForResult(Id::DownloadFile, localPath, fileType, moduleVersion, mode, tag, params);
}
int32_t CNetworkManager::UploadFile(const char16_t* localPath, int32_t fileType,
                                    const char16_t* moduleVersion, int32_t mode, intptr_t tag,
                                    IEventParamsInfo* params) {
    return CallForResult(Id::UploadFile, localPath, fileType, moduleVersion, mode, tag, params);
}
int32_t CNetworkManager::IncrementDownloadFile(const char16_t* localPath,
                                               const char16_t* categoryName,
                                               const char16_t* dataFolder, const char16_t* text4,
                                               const char16_t* text5, int32_t options, intptr_t tag,
                                               IEventParamsInfo* params) {
    return CallForResult(Id::IncrementDownloadFile, localPath, categoryName, dataFolder, text4,
                         text5, options, tag, params);
}
int32_t CNetworkManager::IncrementUploadFile(const char16_t* localPath,
                                             const char16_t* categoryName,
                                             const char16_t* dataFolder, const char16_t* text4,
                                             const char16_t* text6, int32_t options, intptr_t tag,
                                             IEventParamsInfo* params) {
    return CallForResult(Id::IncrementUploadFile, localPath, categoryName, dataFolder, text4, text6,
                         options, tag, params);
}
int32_t CNetworkManager::DownloadHeadImage(const char16_t* url, intptr_t tag,
                                           IEventParamsInfo* params) {
    return CallForResult(Id::DownloadHeadImage, url, tag, params);
}

// The managers hand out the application that owns them.
IApplication* CNetworkManager::GetAppImpl() {
    // Hands out the application given at construction; no reference is added here.
    return &m_application;
}

// The tag is not used. The answer is 0 whether or not a task was queued, so the caller cannot tell
// a missing worker apart from success.
int32_t CNetworkManager::DownloadFileImpl(const char16_t* localPath, int32_t fileType,
                                          const char16_t* moduleVersion, int32_t mode, intptr_t,
                                          IEventParamsInfo* params) {
    QueueTransfer<CTaskDownloadFile>(
        kRequestDownloadFile, MakeTransferParams(localPath, fileType, moduleVersion, mode), params);
    return 0;
}
int32_t CNetworkManager::UploadFileImpl(const char16_t* localPath, int32_t fileType,
                                        const char16_t* moduleVersion, int32_t mode, intptr_t,
                                        IEventParamsInfo* params) {
    QueueTransfer<CTaskUploadFile>(
        kRequestUploadFile, MakeTransferParams(localPath, fileType, moduleVersion, mode), params);
    return 0;
}

// The task gets a copy of the current account and the cache it reads the blocked categories from.
template <class Task>
void CNetworkManager::QueueTransfer(int32_t request, FileTransferParams transfer,
                                    IEventParamsInfo* params) {
    // Without a sync worker nothing is queued and no event will ever reach the listeners.
    CWorkerThread* worker = m_background.GetSyncWorker();
    if (worker == nullptr) {
        return;
    }
    // The account is read from the cache at submit time, so a later login change does not affect a
    // task that has already been queued.
    worker->Submit(std::make_unique<Task>(std::move(transfer), m_cache.GetLoginInfo(), m_cache,
                                          MakeEvents(request, params)),
                   IsAsyn(params));
}
// Both incremental requests ignore every argument, queue nothing, raise no event and answer 0.
int32_t CNetworkManager::IncrementDownloadFileImpl(const char16_t*, const char16_t*,
                                                   const char16_t*, const char16_t*,
                                                   const char16_t*, int32_t, intptr_t,
                                                   IEventParamsInfo*) {
    return 0;
}
int32_t CNetworkManager::IncrementUploadFileImpl(const char16_t*, const char16_t*, const char16_t*,
                                                 const char16_t*, const char16_t*, int32_t,
                                                 intptr_t, IEventParamsInfo*) {
    return 0;
}
// The picture lands in the current account's folder; the task's events come back to this
// manager with the caller's parameters. A request with a non-zero Asyn runs inside this call.
int32_t CNetworkManager::DownloadHeadImageImpl(const char16_t* url, intptr_t,
                                               IEventParamsInfo* params) {
    // Unlike the whole-file transfers, this request reports whether a task was submitted: 0
    // without a worker, 1 after Submit.
    CWorkerThread* worker = m_background.GetSyncWorker();
    if (worker == nullptr) {
        return 0;
    }
    // A null URL becomes an empty string before the task is built.
    worker->Submit(
        std::make_unique<CTaskHeadImage>(url != nullptr ? url : u"", m_cache.GetLoginInfo(),
                                         MakeEvents(kRequestDownloadHeadImage, params)),
        IsAsyn(params));
    return 1;
}
