#include "operations/notification.h"

#include "core/notification_rules.h"
#include "platform/internet.h"
#include "platform/worker_thread.h"
#include "startup/session.h"

namespace halvorn {
namespace {

class NotificationRequest : public platform::WorkerThread {
public:
    explicit NotificationRequest(String address) : address_(std::move(address)) {}

private:
    // The answer and any failure are of no interest: the notice is a courtesy.
    void run() override {
        String answer;
        platform::fetchUrl(address_, answer, kNotificationFetch, kNotificationTimeLimitMs, String());
    }
    const String address_;
};

}  // namespace

NotificationStart notifyUrl(Session& session, const String& url, const String& version) {
    if (url.empty()) return NotificationStart::NoAddress;
    if (!isWebAddress(url)) return NotificationStart::NotWebAddress;
    // Bound here, on the main thread, before any request can use it.
    platform::bindInternet(kEngineCaption);
    platform::WorkerOwner request(new NotificationRequest(notificationAddress(url, version)));
    if (!request->start()) return NotificationStart::NotStarted;
    // One notice per run; should a second come, the exit waits for the latest.
    session.notification = std::move(request);
    return NotificationStart::Started;
}

}  // namespace halvorn
