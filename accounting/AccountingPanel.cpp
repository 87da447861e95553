// Open and Close: the command handler of a shown pane.
#include <Accounting/AccountingPanel.h>

#include <Accounting/AccountingEvents.h>
#include <Support/PDEHooks.h>

namespace {

const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};

}  // namespace

void RemoveAccountingCommandHandler(AccountingContext* ctx) noexcept {
  if (ctx->commandHandlerRef) RemoveEventHandler(ctx->commandHandlerRef);
  ctx->commandHandlerRef = nullptr;
  if (ctx->commandHandlerUPP) DisposeEventHandlerUPP(ctx->commandHandlerUPP);
  ctx->commandHandlerUPP = nullptr;
}

// Installs accountingEventHandler for commands on the host's window.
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

// Removes the command handler that the matching Open installed.
OSStatus Close(PMPDEContext context) noexcept {
  OSStatus status = SarviPDEClose(context);
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  if (!ctx) return kPMInvalidPDEContext;
  RemoveAccountingCommandHandler(ctx);
  return status;
}
