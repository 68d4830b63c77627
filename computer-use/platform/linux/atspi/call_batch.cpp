/*
 * Implements the batch declared in call_batch.h. message() addresses a call to the bus name of the
 * accessible's application, and send() puts it out with a reply slot and keeps it with its wanted
 * signature and answer. await() hands the pending calls to awaitReplies(), runs the answers of
 * method returns of the right signature, and charges a timeout to the application through
 * noteCallTime(), so ask() and later sends refuse it. awaitReplies() blocks on the calls in order
 * and, after the first timeout, takes only replies already in.
 */
#include "platform/linux/atspi/call_batch.h"

#include <chrono>
#include <cstdarg>

#include "platform/linux/atspi/bus.h"

namespace platform::linux_desktop {

CallBatch::CallBatch(AtspiAccessible* accessible) : accessible_(accessible) {}

// Cancels calls sent but never awaited; after await() the list is empty and nothing is cancelled.
CallBatch::~CallBatch() {
  for (auto& p : pending_) dbus_pending_call_cancel(p.call.get());
}

DBusMessagePtr CallBatch::message(const std::string& path, const char* interface, const char* method, int firstType,
                                  ...) const {
  AtspiApplication* app = ATSPI_OBJECT(accessible_)->app;
  // With no application or bus name there is nothing to address, so no call is made.
  if (app == nullptr || app->bus_name == nullptr) return nullptr;
  DBusMessagePtr call(dbus_message_new_method_call(app->bus_name, path.c_str(), interface, method));
  if (!call) return nullptr;
  va_list arguments;
  va_start(arguments, firstType);
  const bool appended = dbus_message_append_args_valist(call.get(), firstType, arguments);
  va_end(arguments);
  // A call whose arguments could not all be appended is dropped rather than sent half built.
  return appended ? std::move(call) : nullptr;
}

void CallBatch::send(DBusMessagePtr call, const char* signature, Answer answer) {
  if (!call) return;
  AtspiApplication* app = ATSPI_OBJECT(accessible_)->app;
  DBusPendingCall* pending = nullptr;
  // An application already marked as not answering, a missing bus connection or a failed send
  // drops the call, so its answer never runs.
  if (answering(accessible_) && app->bus != nullptr &&
      dbus_connection_send_with_reply(app->bus, call.get(), &pending, atspiCallLimitMs) && pending != nullptr)
    pending_.push_back({DBusPendingCallPtr(pending), signature, std::move(answer)});
}

void CallBatch::getProperty(const std::string& path, const char* interface, const char* property, Answer answer) {
  // Properties.Get takes the interface and property names as two strings and replies with one
  // variant, hence the "v" signature and the step into it below.
  auto call = message(path, DBUS_INTERFACE_PROPERTIES, "Get", DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                      DBUS_TYPE_INVALID);
  send(std::move(call), "v", [answer = std::move(answer)](DBusMessageIter* arguments) {
    DBusMessageIter content;
    dbus_message_iter_recurse(arguments, &content);
    answer(&content);
  });
}

void CallBatch::await() {
  // The list is emptied before any answer runs, so calls sent while answering wait for the next
  // await() instead of this one.
  std::vector<Pending> out = std::move(pending_);
  pending_.clear();
  std::vector<DBusPendingCallPtr> calls;
  for (auto& p : out) calls.push_back(std::move(p.call));
  std::vector<DBusMessagePtr> replies;
  const bool timedOut = awaitReplies(std::move(calls), replies);
  for (size_t i = 0; i < out.size(); ++i) {
    // replies has one slot per call, by the same index, so replies[i] belongs to out[i].
    DBusMessage* reply = replies[i].get();
    if (reply == nullptr) continue;
    DBusMessageIter arguments;
    // An error's text has a signature of its own, which may be the one asked for.
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_has_signature(reply, out[i].signature) && dbus_message_iter_init(reply, &arguments))
      out[i].answer(&arguments);
  }
  // One timeout charges the whole limit once for the batch, however many calls were cut off.
  if (timedOut) noteCallTime(accessible_, std::chrono::milliseconds(atspiCallLimitMs));
}

bool awaitReplies(std::vector<DBusPendingCallPtr> calls, std::vector<DBusMessagePtr>& replies) {
  bool timedOut = false;
  replies.clear();
  replies.resize(calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    DBusPendingCall* call = calls[i].get();
    if (call == nullptr) continue;
    // Once a call has timed out, a call whose reply is not yet in is cancelled and keeps a null
    // reply; one already completed is still taken, since blocking on it returns at once.
    if (timedOut && !dbus_pending_call_get_completed(call)) {
      dbus_pending_call_cancel(call);
      continue;
    }
    dbus_pending_call_block(call);
    replies[i].reset(dbus_pending_call_steal_reply(call));
    // libdbus reports a call that ran out of time as an error reply named NoReply. With three
    // calls where the second times out, the first gets its reply, the second an error that await()
    // skips, and the third only what had already arrived.
    timedOut = timedOut || (replies[i] && dbus_message_is_error(replies[i].get(), DBUS_ERROR_NO_REPLY));
  }
  return timedOut;
}

}  // namespace platform::linux_desktop
