// Prolog, Initialize, GetSummaryText and Terminate of the Accounting pane.
#include <Plugin/AccountingLifecycle.h>

#include <Accounting/AccountingEvents.h>
#include <Accounting/AccountingPanel.h>
#include <Accounting/AccountingSync.h>
#include <Plugin/PluginMemory.h>
#include <PlatformBase/Wipe.h>
#include <Support/PDEHooks.h>

#include <cstdlib>

AccountingContext* gContext = nullptr;

namespace {

// The records between their Prolog and their Terminate, oldest first (plain heap memory, so that
// the noexcept slots need no exception handling): gContext is always the newest live one, so that a
// Terminate of the newest hands the key filter the one before it instead of nothing.
struct LiveRecords {
  AccountingContext** items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  bool add(AccountingContext* ctx) {
    if (count == capacity) {
      size_t grown = capacity ? capacity * 2 : 4;
      auto** bigger = static_cast<AccountingContext**>(std::realloc(items, grown * sizeof *items));
      if (!bigger) return false;
      items = bigger;
      capacity = grown;
    }
    items[count++] = ctx;
    return true;
  }
  void remove(AccountingContext* ctx) {
    for (size_t i = 0; i < count; ++i) {
      if (items[i] != ctx) continue;
      for (size_t j = i + 1; j < count; ++j) items[j - 1] = items[j];
      --count;
      break;
    }
    if (count == 0) {
      std::free(items);
      items = nullptr;
      capacity = 0;
    }
  }
  AccountingContext* newest() const { return count ? items[count - 1] : nullptr; }
};

LiveRecords gLiveRecords;

// The two event types that Initialize installs the window handler for, in this order.
const EventTypeSpec kWindowEvents[] = {{kEventClassControl, kEventControlHit}, {kEventClassCommand, kEventCommandProcess}};

// Removes and disposes of the window handler installation of Initialize, if there is one.
void removeWindowHandler(AccountingContext* ctx) {
  if (ctx->windowHandlerRef) RemoveEventHandler(ctx->windowHandlerRef);
  ctx->windowHandlerRef = nullptr;
  if (ctx->windowHandlerUPP) DisposeEventHandlerUPP(ctx->windowHandlerUPP);
  ctx->windowHandlerUPP = nullptr;
}

}  // namespace

// Creates the record with its defaults and describes the pane to the host.
OSStatus Prolog(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title, UInt32* maxH,
                UInt32* maxV) noexcept {
  SarviPDEProlog(context, creator, paneKind, title, maxH, maxV);
  // A record that the host cannot receive could never be terminated.
  if (!context) return paramErr;
  AccountingContext* ctx = static_cast<AccountingContext*>(PDEAllocate(sizeof(AccountingContext)));
  if (!ctx) return kPMInvalidPDEContext;
  if (!gLiveRecords.add(ctx)) {
    PDEFree(ctx);
    return kPMInvalidPDEContext;
  }
  ctx->accountingMode = 1;
  ctx->accountType = 1;
  ctx->promptMode = 1;
  ctx->pluginBundle = CFBundleGetBundleWithIdentifier(CFSTR(kAccountingBundleID));
  gContext = ctx;
  *context = ctx;
  if (maxH) *maxH = kAccountingPaneWidth;
  if (maxV) *maxV = kAccountingPaneHeight;
  // Without its bundle (the code linked into a program directly) the pane has no title to give.
  if (ctx->pluginBundle)
    ctx->paneTitle = CFBundleCopyLocalizedString(ctx->pluginBundle, CFSTR("Accounting"), CFSTR("STRING NOT FOUND"), nullptr);
  if (ctx->paneTitle && title) *title = ctx->paneTitle;
  if (paneKind) *paneKind = CFSTR(kAccountingPaneKind);
  if (creator) *creator = kAccountingCreator;
  return noErr;
}

// Connects the record to the host's pane and session.
OSStatus Initialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                    PMPrintSession printSession) noexcept {
  OSStatus hookStatus = SarviPDEInitialize(context, flags, ref, parentUserPane, printSession);
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  if (!ctx || !printSession) return hookStatus;
  ctx->printSession = printSession;
  ctx->embedderControl = parentUserPane;
  // Without a ticket the record keeps its defaults and the Print button stays unknown.
  if (Sync(context, printSession, kSyncDirectionSetUserSettings) == noErr) {
    ctx->hostWindow = GetControlOwner(parentUserPane);
    ControlRef defaultButton = nullptr;
    if (ctx->hostWindow && GetWindowDefaultButton(ctx->hostWindow, &defaultButton) == noErr) ctx->printButton = defaultButton;
  }
  // A second Initialize replaces the first installation instead of leaving it behind.
  removeWindowHandler(ctx);
  ctx->windowHandlerUPP = NewEventHandlerUPP(accountingEventHandler);
  if (!ctx->windowHandlerUPP) return memFullErr;
  // Without the handler a Print would go on without the accounting check: report the failure.
  return InstallEventHandler(GetWindowEventTarget(GetControlOwner(parentUserPane)), ctx->windowHandlerUPP,
                             sizeof kWindowEvents / sizeof kWindowEvents[0], kWindowEvents, ctx, &ctx->windowHandlerRef);
}

// The pane adds no summary lines: the out-parameters stay as the host set them.
OSStatus GetSummaryText(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray) noexcept {
  return SarviPDEGetSummaryText(context, titleArray, summaryArray);
}

// Releases the title, the handler installations and the image manager, then frees the record.
OSStatus Terminate(PMPDEContext context, OSStatus status) noexcept {
  OSStatus hookStatus = SarviPDETerminate(context, status);
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  if (!ctx) return kPMInvalidPDEContext;
  if (ctx->paneTitle) CFRelease(ctx->paneTitle);
  ctx->paneTitle = nullptr;
  removeWindowHandler(ctx);
  // A pane still open (no Close) would leave a handler whose user data is about to be freed, and
  // the pane's own installations outlive the record in the print dialog's window.
  RemoveAccountingCommandHandler(ctx);
  RemoveAccountingPaneHandlers(ctx);
  if (ctx->imageManager) DeleteImageImportManager(ctx->imageManager);
  ctx->imageManager = nullptr;
  // The key filter must not read a freed record: it reads the newest record still alive.
  gLiveRecords.remove(ctx);
  gContext = gLiveRecords.newest();
  // The record holds the job's and the default codes (and the pane's saved texts): wiped, all of
  // it, before its block goes back to the heap.
  PlatformBase::WipeBytes(ctx, sizeof *ctx);
  PDEFree(ctx);
  return hookStatus;
}
