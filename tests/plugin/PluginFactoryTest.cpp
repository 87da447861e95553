// The plug-in factory, the factory object's IUnknown operations and the PDE interface object.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Printing/PDEInterface.h>
#include <gtest/gtest.h>

#include <cstddef>

#include <Accounting/AccountingPanel.h>
#include <Accounting/AccountingSync.h>
#include <Plugin/AccountingLifecycle.h>
#include <Plugin/PDEInterfaceObject.h>
#include <Plugin/PluginFactory.h>
#include <Plugin/PluginMemory.h>

namespace {

// Checks the plug-in's two reference-counted objects, the factory object and the PDE interface
// object, by calling them through their function tables as a host would. The factory function
// makes a factory object for the PDE type, and QueryInterface on that object then either adds a
// reference to it or builds a separate interface object. The two lifetimes are independent, so a
// test releases both. The fixture notes the registered instances and live blocks before a test and
// compares them afterwards, so a missed Release fails even when the test's own checks pass.
// Allocation failures are injected by number to reach the error paths.
CFUUIDBytes bytesOf(CFUUIDRef uuid) { return CFUUIDGetUUIDBytes(uuid); }

// The constant identifiers are spelled twice, as bytes for the code and as strings for the
// Info.plist: a slip in either would load nothing.
TEST(Identifiers, ConstantsMatchTheirStringForms) {
  struct Case {
    CFUUIDRef constant;
    const char* text;
  };
  const Case cases[] = {
      {kPDETypeID, kPDETypeIDStr},
      {kPDEInterfaceID, kPDEInterfaceIDStr},
      {kAccountingFactoryID, kAccountingFactoryIDStr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(c.constant, nullptr);
    // CFUUIDCreateString writes upper-case hex digits, so the comparison below ignores case and
    // the string constants may use either.
    CFRef<CFStringRef> expected(CFStringCreateWithCString(kCFAllocatorDefault, c.text, kCFStringEncodingASCII));
    CFRef<CFStringRef> spelled(CFUUIDCreateString(kCFAllocatorDefault, c.constant));
    EXPECT_EQ(CFStringCompare(spelled.get(), expected.get(), kCFCompareCaseInsensitive), kCFCompareEqualTo);
  }
  // The type identifier goes to the factory function and the interface identifier to
  // QueryInterface; if they were equal, the tests that swap them would prove nothing.
  EXPECT_FALSE(CFEqual(kPDETypeID, kPDEInterfaceID));
}

// Fixture that measures against a baseline instead of zero, so objects that were alive before the
// test do not disturb its counts.
class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    baseInstances = CFPlugInGetInstanceCountForFactory(factoryID);
    baseLive = PDELiveAllocations();
  }
  void TearDown() override {
    // A test may end early with a failure still armed, so it is reset here before it can hit an
    // allocation of the next test.
    PDEFailAllocation(0);
    EXPECT_EQ(PDELiveAllocations(), baseLive) << "a block of the plug-in was left behind";
    EXPECT_EQ(CFPlugInGetInstanceCountForFactory(factoryID), baseInstances);
  }
  // The caller owns the one reference the new object starts with and must give it back through the
  // table's Release. Null comes back when the factory function refuses or has no memory.
  AccountingFactory* makeFactory() {
    return static_cast<AccountingFactory*>(AccountingPluginFactory(kCFAllocatorDefault, kPDETypeID));
  }
  // Instances registered since SetUp: 1 while one factory object lives, 0 once its last reference
  // is gone.
  CFIndex instances() { return CFPlugInGetInstanceCountForFactory(factoryID) - baseInstances; }

  CFUUIDRef factoryID = kAccountingFactoryID;
  CFIndex baseInstances = 0;
  long baseLive = 0;
};

TEST_F(FactoryTest, FactoryObjectHasThePlatformLayout) {
  AccountingFactory* factory = makeFactory();
  ASSERT_NE(factory, nullptr);
  // The table pointer is first and points at the table right behind it.
  EXPECT_EQ(reinterpret_cast<char*>(factory->vtable), reinterpret_cast<char*>(factory) + sizeof(void*));
  // With 8-byte pointers the table starts at offset 8. Host code reads the first word of the
  // object as the table's address, so nothing may be put before that pointer.
  EXPECT_EQ(offsetof(AccountingFactory, table), sizeof(void*));
  EXPECT_EQ(factory->vtable->_reserved, nullptr);
  EXPECT_NE(factory->vtable->QueryInterface, nullptr);
  EXPECT_TRUE(CFEqual(factory->factoryID, factoryID));
  EXPECT_EQ(factory->refCount, 1u);
  EXPECT_EQ(instances(), 1);
  // The last Release returns 0 and takes the instance off the factory's register, so the object
  // must not be touched after this line.
  EXPECT_EQ(factory->vtable->Release(factory), 0u);
  EXPECT_EQ(instances(), 0);
}

TEST_F(FactoryTest, OtherTypesGetNothing) {
  // An interface identifier is no plug-in type, so it is refused just as a null type is, and no
  // instance gets registered.
  EXPECT_EQ(AccountingPluginFactory(kCFAllocatorDefault, kPDEInterfaceID), nullptr);
  EXPECT_EQ(AccountingPluginFactory(kCFAllocatorDefault, nullptr), nullptr);
  EXPECT_EQ(instances(), 0);
}

TEST_F(FactoryTest, IUnknownQueryAddsAReferenceWithoutANewInstance) {
  AccountingFactory* factory = makeFactory();
  ASSERT_NE(factory, nullptr);
  void* out = nullptr;
  EXPECT_EQ(factory->vtable->QueryInterface(factory, CFUUIDGetUUIDBytes(IUnknownUUID), &out), S_OK);
  // IUnknown is answered with the same object, so the reference gained here is given back through
  // the factory pointer itself.
  EXPECT_EQ(out, factory);
  EXPECT_EQ(factory->refCount, 2u);
  EXPECT_EQ(factory->vtable->Release(factory), 1u);
  EXPECT_EQ(instances(), 1) << "a Release above zero unregistered the instance";
  // The count runs 1, 2 after the query, 1, 2 after AddRef, 1, 0. Only the step to 0 may end the
  // registration.
  EXPECT_EQ(factory->vtable->AddRef(factory), 2u);
  EXPECT_EQ(factory->vtable->Release(factory), 1u);
  EXPECT_EQ(factory->vtable->Release(factory), 0u);
  EXPECT_EQ(instances(), 0);
}

TEST_F(FactoryTest, EachPDEQueryMakesAnIndependentInterface) {
  AccountingFactory* factory = makeFactory();
  ASSERT_NE(factory, nullptr);
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->vtable->QueryInterface(factory, bytesOf(kPDEInterfaceID), &first), S_OK);
  ASSERT_EQ(factory->vtable->QueryInterface(factory, bytesOf(kPDEInterfaceID), &second), S_OK);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(factory->refCount, 1u) << "the factory's count changed";
  // The host releases the factory right after the query; the interfaces live on.
  EXPECT_EQ(factory->vtable->Release(factory), 0u);

  PDEInterface* a = static_cast<PDEInterface*>(first);
  PDEInterface* b = static_cast<PDEInterface*>(second);
  // The tables are separate blocks too, so releasing one interface cannot pull the table from
  // under the other.
  EXPECT_NE(a->vtable, b->vtable);
  EXPECT_EQ(PDEInterfaceObject(a)->refCount, 1u);
  EXPECT_EQ(PDEInterfaceObject(b)->refCount, 1u);
  // Release takes the address of the host's pointer and sets that pointer to null, which is why a
  // is null afterwards while b still answers.
  EXPECT_EQ(a->vtable->Release(&a), noErr);
  EXPECT_EQ(a, nullptr);
  PMPlugInAPIVersion version{};
  EXPECT_EQ(b->vtable->GetAPIVersion(b, &version), noErr);
  EXPECT_EQ(PDEInterfaceObject(b)->refCount, 1u);
  EXPECT_EQ(b->vtable->Release(&b), noErr);
}

TEST_F(FactoryTest, UnknownInterfaceAndBadArguments) {
  AccountingFactory* factory = makeFactory();
  ASSERT_NE(factory, nullptr);
  // A non-null start value shows that a refused query really writes null to the result instead of
  // leaving it alone.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->vtable->QueryInterface(factory, bytesOf(kPDETypeID), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // HRESULT is signed, so it is cast before being compared with the unsigned bit pattern.
  EXPECT_EQ(static_cast<UInt32>(E_NOINTERFACE), 0x80000004u);
  // With nowhere to put the result no interface may remain allocated; the block count in TearDown
  // would show one.
  EXPECT_EQ(factory->vtable->QueryInterface(factory, bytesOf(kPDEInterfaceID), nullptr), E_NOINTERFACE);
  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->vtable->QueryInterface(nullptr, CFUUIDGetUUIDBytes(IUnknownUUID), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->vtable->AddRef(nullptr), 0u);
  EXPECT_EQ(factory->vtable->Release(nullptr), 0u);
  EXPECT_EQ(factory->refCount, 1u);
  factory->vtable->Release(factory);
}

TEST_F(FactoryTest, InterfaceTableHoldsTheTenOperationsInSlotOrder) {
  // Made directly and not through a factory object, so only the block count is at stake here, not
  // the instance count.
  AccountingPDEInterface* made = PDECreateInterface();
  ASSERT_NE(made, nullptr);
  PDEInterface* object = &made->boundary;
  const PDEInterfaceTable& t = *object->vtable;
  EXPECT_EQ(t.Retain, &PDERetain);
  EXPECT_EQ(t.Release, &PDERelease);
  EXPECT_EQ(t.GetAPIVersion, &PDEGetAPIVersion);
  EXPECT_EQ(t.Prolog, &Prolog);
  EXPECT_EQ(t.Initialize, &Initialize);
  EXPECT_EQ(t.Sync, &Sync);
  EXPECT_EQ(t.GetSummaryText, &GetSummaryText);
  EXPECT_EQ(t.Open, &Open);
  EXPECT_EQ(t.Close, &Close);
  EXPECT_EQ(t.Terminate, &Terminate);
  // Ten pointers and nothing else, 80 bytes with 8-byte pointers; an added member would break
  // this.
  EXPECT_EQ(sizeof(PDEInterfaceTable), 10 * sizeof(void*));
  PDERelease(&object);
}

TEST_F(FactoryTest, RetainThenReleaseKeepsTheObjectButClearsTheHostPointer) {
  AccountingPDEInterface* made = PDECreateInterface();
  ASSERT_NE(made, nullptr);
  PDEInterface* object = &made->boundary;
  // A second copy of the pointer is needed because Release clears the one it is given, although
  // the object lives on with a count of 1.
  PDEInterface* kept = object;
  EXPECT_EQ(object->vtable->Retain(object), noErr);
  EXPECT_EQ(PDEInterfaceObject(object)->refCount, 2u);
  EXPECT_EQ(kept->vtable->Release(&object), noErr);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(PDEInterfaceObject(kept)->refCount, 1u);
  // Null arguments do nothing.
  EXPECT_EQ(kept->vtable->Retain(nullptr), noErr);
  EXPECT_EQ(kept->vtable->Release(nullptr), noErr);
  PDEInterface* none = nullptr;
  // This is the other null case: a valid address that holds a null pointer, as is left after an
  // earlier Release.
  EXPECT_EQ(kept->vtable->Release(&none), noErr);
  EXPECT_EQ(PDEInterfaceObject(kept)->refCount, 1u);
  kept->vtable->Release(&kept);
}

TEST_F(FactoryTest, APIVersionIsOneZeroOneZeroWhateverTheObject) {
  AccountingPDEInterface* made = PDECreateInterface();
  ASSERT_NE(made, nullptr);
  PDEInterface* object = &made->boundary;
  // The second pass gives a null object, so the version must come from constants and not from the
  // object's fields.
  for (PDEInterface* argument : {object, static_cast<PDEInterface*>(nullptr)}) {
    // The nines make sure that the two zero fields are really written.
    PMPlugInAPIVersion version{9, 9, 9, 9};
    EXPECT_EQ(object->vtable->GetAPIVersion(argument, &version), noErr);
    EXPECT_EQ(version.buildVersionMajor, 1u);
    EXPECT_EQ(version.buildVersionMinor, 0u);
    EXPECT_EQ(version.baseVersionMajor, 1u);
    EXPECT_EQ(version.baseVersionMinor, 0u);
  }
  EXPECT_EQ(object->vtable->GetAPIVersion(object, nullptr), paramErr);
  PDERelease(&object);
}

TEST_F(FactoryTest, NoMemoryForTheFactoryObjectGivesNothing) {
  // Arms the very next allocation to fail, so it must come directly before the factory is made.
  PDEFailAllocation(1);
  EXPECT_EQ(makeFactory(), nullptr);
  EXPECT_EQ(instances(), 0);
}

TEST_F(FactoryTest, NoMemoryAtAnyAllocationOfTheInterfaceHandsOutNothing) {
  AccountingFactory* factory = makeFactory();
  ASSERT_NE(factory, nullptr);
  // Learn how many blocks one interface takes, then fail each of them in turn.
  unsigned long before = PDEAllocationCount();
  void* out = nullptr;
  ASSERT_EQ(factory->vtable->QueryInterface(factory, bytesOf(kPDEInterfaceID), &out), S_OK);
  // The difference of the two counts is what a single query allocates: 2 blocks.
  unsigned long needed = PDEAllocationCount() - before;
  EXPECT_EQ(needed, 2u);
  PDEInterface* object = static_cast<PDEInterface*>(out);
  PDERelease(&object);

  // With nth 1 the first block fails. With nth 2 the first succeeds and the second fails, so the
  // finished first block has to be freed again.
  for (unsigned nth = 1; nth <= needed; ++nth) {
    SCOPED_TRACE(nth);
    // Taken inside the loop while the factory object is alive, so its own block is part of the
    // figure.
    long live = PDELiveAllocations();
    PDEFailAllocation(nth);
    out = reinterpret_cast<void*>(0x1);
    HRESULT result = factory->vtable->QueryInterface(factory, bytesOf(kPDEInterfaceID), &out);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(result, S_OK) << "a failure was reported as success";
    EXPECT_EQ(PDELiveAllocations(), live) << "a half-built interface was left behind";
  }
  EXPECT_EQ(factory->refCount, 1u);
  factory->vtable->Release(factory);
}

}  // namespace
