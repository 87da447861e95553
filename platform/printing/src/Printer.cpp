// Printers: an identifier, a display name and the URL of the printer's PPD file.
#include "PrintingObjects.h"

#include <new>

std::string OpaquePMPrinter::describe() const { return "<PMPrinter " + PMDescribeString(printerID.get()) + ">"; }

OpaquePMPrinter* PMPrinterFromRef(PMPrinter printer) {
  return CFIsType(printer, kPMRuntimeIDPrinter) ? static_cast<OpaquePMPrinter*>(CFMutableObjectFrom(printer)) : nullptr;
}

// Creates a printer; the name defaults to the identifier, the PPD URL may be NULL.
OSStatus PMPrinterCreate(CFStringRef printerID, CFStringRef name, CFURLRef ppdURL, PMPrinter* newPrinter) {
  if (!newPrinter) return kPMInvalidParameter;
  *newPrinter = nullptr;
  if (!printerID || CFGetTypeID(printerID) != CFStringGetTypeID()) return kPMInvalidParameter;
  if (name && CFGetTypeID(name) != CFStringGetTypeID()) return kPMInvalidParameter;
  if (ppdURL && CFGetTypeID(ppdURL) != CFURLGetTypeID()) return kPMInvalidParameter;
  PMRegisterTypeNames();
  OpaquePMPrinter* printer = new (std::nothrow) OpaquePMPrinter();
  if (!printer) return memFullErr;
  printer->printerID = CFRef<CFStringRef>::retain(printerID);
  printer->name = CFRef<CFStringRef>::retain(name ? name : printerID);
  printer->ppdURL = CFRef<CFURLRef>::retain(ppdURL);
  *newPrinter = printer;
  return kPMNoError;
}

// The printer's identifier, borrowed.
CFStringRef PMPrinterGetID(PMPrinter ref) {
  OpaquePMPrinter* printer = PMPrinterFromRef(ref);
  return printer ? printer->printerID.get() : nullptr;
}

// The printer's display name, borrowed.
CFStringRef PMPrinterGetName(PMPrinter ref) {
  OpaquePMPrinter* printer = PMPrinterFromRef(ref);
  return printer ? printer->name.get() : nullptr;
}

// A new URL of the printer's PPD file; the caller releases it.
OSStatus PMPrinterGetDescriptionURL(PMPrinter ref, CFStringRef descriptionType, CFURLRef* fileURL) {
  if (!fileURL) return kPMInvalidParameter;
  *fileURL = nullptr;
  OpaquePMPrinter* printer = PMPrinterFromRef(ref);
  if (!printer || !descriptionType || !CFEqual(descriptionType, kPMPPDDescriptionType)) return kPMInvalidParameter;
  if (!printer->ppdURL) return kPMKeyNotFound;
  // A copy of its own, so that the caller's release never reaches the printer's URL.
  CFURLRef copy = CFURLCopyAbsoluteURL(printer->ppdURL.get());
  if (!copy) return memFullErr;
  *fileURL = copy;
  return kPMNoError;
}
