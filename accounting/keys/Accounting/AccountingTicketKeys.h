// The accounting settings' keys in the print-settings ticket, and the client identifier that
// the pane writes them under. Header-only and free of any code: the bundle's ticket mapping and
// the host's CUPS submission include the same spellings.
//
// Every key lives at the ticket's top level. Integers are signed 32-bit, texts NUL-terminated
// in the system encoding. The macros are string literals so that CFSTR() takes them.
#pragma once

#define kAccountingTicketKeyPrefix "com.sarvi.Act.sjtf."

#define kAccountingKeyOn kAccountingTicketKeyPrefix "On"    // integer: accounting choice (1 none, 3 enabled)
#define kAccountingKeyPrm kAccountingTicketKeyPrefix "Prm"  // integer: 1 prompt at every job, 0 default codes
#define kAccountingKeyCU kAccountingTicketKeyPrefix "CU"    // integer: 1 the User ID is typed masked
#define kAccountingKeyCA kAccountingTicketKeyPrefix "CA"    // integer: 1 the Account ID is typed masked
#define kAccountingKeyAT kAccountingTicketKeyPrefix "AT"    // integer: account type
#define kAccountingKeyUID kAccountingTicketKeyPrefix "UID"  // text: User ID of the job (a secret)
#define kAccountingKeyAID kAccountingTicketKeyPrefix "AID"  // text: Account ID of the job (a secret)
#define kAccountingKeyEAD kAccountingTicketKeyPrefix "EAD"  // integer: 1 the codes are entered at the device
#define kAccountingKeyFDI kAccountingTicketKeyPrefix "FDI"  // integer: 1 an auxiliary accounting device is used

// The client identifier of every accounting entry the pane writes (entries stay unlocked).
#define kAccountingTicketClient "com.pmvendor.printingmanager"
