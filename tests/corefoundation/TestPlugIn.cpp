// The executable of the test plug-in bundle: one factory that makes IUnknown objects for the
// test type and counts them with the plug-in registry, plus a function and a data symbol.
#include <CoreFoundation/CoreFoundation.h>

#include <new>

namespace {

// 6E0C9A6C-4B4B-4C1E-9F3D-2C7A1D5E8B01, the type the factory serves.
CFUUIDRef testType() {
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x6E, 0x0C, 0x9A, 0x6C, 0x4B, 0x4B, 0x4C, 0x1E, 0x9F, 0x3D, 0x2C, 0x7A, 0x1D,
                                        0x5E, 0x8B, 0x01);
}

// 0F4D6B2E-8C3A-4E55-A1B7-93C2D4E6F802, the factory's own ID.
CFUUIDRef factoryID() {
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x0F, 0x4D, 0x6B, 0x2E, 0x8C, 0x3A, 0x4E, 0x55, 0xA1, 0xB7, 0x93, 0xC2, 0xD4,
                                        0xE6, 0xF8, 0x02);
}

struct TestObject {
  IUnknownVTbl* vtable;
  IUnknownVTbl table;
  ULONG refs;
};

ULONG addRef(void* self) { return ++static_cast<TestObject*>(self)->refs; }

ULONG release(void* self) {
  auto* object = static_cast<TestObject*>(self);
  if (--object->refs > 0) return object->refs;
  CFPlugInRemoveInstanceForFactory(factoryID());
  delete object;
  return 0;
}

HRESULT queryInterface(void* self, REFIID iid, LPVOID* out) {
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(nullptr, iid);
  bool unknown = CFEqual(asked, IUnknownUUID);
  CFRelease(asked);
  if (!unknown) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  addRef(self);
  *out = self;
  return S_OK;
}

}  // namespace

extern "C" {

// Makes an object for the test type (NULL for any other type) and registers it as an instance.
PDE_EXPORT void* TestPlugInFactory(CFAllocatorRef, CFUUIDRef type) {
  if (!CFEqual(type, testType())) return nullptr;
  auto* object = new (std::nothrow) TestObject();
  if (!object) return nullptr;
  object->vtable = &object->table;
  object->table = {nullptr, queryInterface, addRef, release};
  object->refs = 1;
  CFPlugInAddInstanceForFactory(factoryID());
  return object;
}

PDE_EXPORT int TestPlugInAnswer(void) { return 42; }

PDE_EXPORT int TestPlugInData = 7;
}
