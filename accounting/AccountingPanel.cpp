// Open: the command handler of a shown pane.
#include "accounting/AccountingPanel.h"

#include "accounting/AccountingEvents.h"
#include "plugin/AccountingLifecycle.h"
#include "support/PDEHooks.h"

namespace {

const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};

}  // namespace

// Installs accountingEventHandler for commands on the host's window. Building the pane from its
// nib is not done yet.
OSStatus Open(PMPDEContext context) noexcept {
  OSStatus status = SarviPDEOpen(context);
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  if (!ctx) return kPMInvalidPDEContext;
  // Two Opens without a Close would otherwise leave an installation nobody removes.
  RemoveAccountingCommandHandler(ctx);
  ctx->commandHandlerUPP = NewEventHandlerUPP(accountingEventHandler);
  ctx->hostWindow = GetControlOwner(ctx->embedderControl);
  if (EventTargetRef target = GetWindowEventTarget(ctx->hostWindow))
    InstallEventHandler(target, ctx->commandHandlerUPP, 1, kCommandEvents, ctx, &ctx->commandHandlerRef);
  return status;
}
