/*
 * Sends a best-effort POST that ends the session belonging to the given cookies, then fulfils the
 * promise so that waiters on Done are released.
 */
#include "tasks/TaskEndSession.h"

#include "common/HttpOpenUrl.h"
#include "common/HttpRequestRunner.h"
#include "common/HttpSettings.h"
#include "tasks/AccountRequests.h"

void CTaskEndSession::Run(CWorkerThread*) {
    // Empty cookies skip the request, but the promise is still fulfilled.
    if (!m_qt.empty()) {
        EndSession();
    }
    m_done.set_value();
}

void CTaskEndSession::EndSession() const {
    CHttpRequestRunner::Request request;
    request.url = BuildEndSessionUrl();
    // The cookies travel in the form body, and the request is forced onto HTTPS.
    request.forceHttps = true;
    request.post = true;
    request.body = BuildCookieForm(m_qt);
    request.headers = {"Content-Type: application/x-www-form-urlencoded", "Accept:"};
    request.agent = kOpenUrlAgent;
    request.settings = HttpSettings::FromConfiguration();
    CHttpRequestRunner().Run(request);
}
