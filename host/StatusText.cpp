/*
 * Puts a platform status into words for the host's errors and alerts. StatusWords searches a fixed
 * table and falls back on the toolbox's own descriptions; StatusText puts the number in front of
 * whatever words come back. No state is kept between calls.
 */
#include "StatusText.h"

#include <CoreFoundation/CFUserNotification.h>
#include <Printing/Printing.h>
#include <Toolbox/Toolbox.h>

namespace host {

namespace {

struct StatusEntry {
  OSStatus status;
  const char* words;
};

// The statuses that reach the host from the platform and the extensions it loads. The toolbox's
// input statuses have their own words (TBStatusDescription).
constexpr OSStatus kUserCanceled = -128;
constexpr OSStatus kAccountingPromptCancelled = -12345678;
// The search stops at the first match, so if two constants ever share a value the earlier row's
// words win.
const StatusEntry kStatusWords[] = {
    {unimpErr, "not implemented"},
    {ioErr, "input or output failed"},
    {eofErr, "the data ended too early"},
    {fnfErr, "file not found"},
    {dupFNErr, "the file exists already"},
    {paramErr, "a required argument is missing or wrong"},
    {permErr, "permission denied"},
    {memFullErr, "out of memory"},
    {nilHandleErr, "no data where data was needed"},
    {kUserCanceled, "cancelled by the user"},
    {kPMInvalidPDEContext, "the pane has no context"},
    {kPMInvalidTicket, "no usable print-settings ticket"},
    {kPMItemIsLocked, "a ticket setting is locked"},
    {kPMKeyNotFound, "the ticket has no such setting"},
    {kPMBufferTooSmall, "a ticket value is too long"},
    {kPMInvalidValue, "a ticket value is of the wrong kind"},
    {kPMInvalidKey, "a ticket key is not valid"},
    {kPMGeneralError, "the printing system failed"},
    {kPMInvalidPrintSession, "no print session"},
    {eventNotHandledErr, "nobody handled the event"},
    {eventInternalErr, "the event system failed"},
    {eventParameterNotFoundErr, "an event lacks a parameter"},
    {errUnknownControl, "no such control"},
    {errDataNotSupported, "the control does not take that data"},
    {controlPropertyNotFoundErr, "the control has no such property"},
    {errInvalidWindowRef, "no such window"},
    {kCFUserNotificationNoPresenterErr, "no way to show an alert"},
    {kAccountingPromptCancelled, "the accounting prompt was cancelled"},
};

}  // namespace

const char* StatusWords(OSStatus status) {
  for (const StatusEntry& entry : kStatusWords)
    if (entry.status == status) return entry.words;
  // A status without a row here is left to the toolbox; its answer may be null, so callers must
  // test for that.
  return TBStatusDescription(status);
}

std::string StatusText(OSStatus status) {
  std::string text = std::to_string(status);
  // The number is already in the text, so a status without words still gives something to look up:
  // -128 becomes "-128: cancelled by the user", an unknown one stays a bare number.
  if (const char* words = StatusWords(status)) text += std::string(": ") + words;
  return text;
}

}  // namespace host
