#include "protools/CUnknown.h"

#include <gtest/gtest.h>

#include "protools/CDAEError.h"

namespace
{
int gDestroyed = 0;

class Counted : public DOA::CUnknown
{
public:
    ~Counted() override { ++gDestroyed; }
};

// The host's view of an object: a pointer to its table of functions, the
// first three taking the object as their first argument with the standard
// calling convention, the fourth the deleting destructor.
using QueryFn = std::int32_t(PT_STDCALL*)(void*, const DOA::InterfaceId*, void**);
using CountFn = std::uint32_t(PT_STDCALL*)(void*);
using DeleteFn = void*(PT_THISCALL*)(void*, unsigned int);

void* const* Slots(DOA::INondelegatingUnknown* object)
{
    return *reinterpret_cast<void* const* const*>(object);
}

const DOA::InterfaceId kOtherId = {0x27B87CA0u, 0x2294u, 0x11D2u, {0x81, 0x7A, 0x01, 0x60, 0x08, 0x9A, 0x89, 0x16}};

class ReferenceCounting : public ::testing::Test
{
protected:
    void SetUp() override { gDestroyed = 0; }
};
} // namespace

TEST_F(ReferenceCounting, LastReleaseDestroys)
{
    Counted* object = new Counted;
    EXPECT_EQ(object->ReferenceCount(), 1);
    EXPECT_EQ(object->Outer(), object);
    EXPECT_EQ(object->NondelegatingAddRef(), 2u);
    EXPECT_EQ(object->NondelegatingRelease(), 1u);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(object->NondelegatingRelease(), 0u);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(ReferenceCounting, QueryInterfaceAnswersOnlyIUnknown)
{
    Counted* object = new Counted;
    void* out = nullptr;
    EXPECT_EQ(object->NondelegatingQueryInterface(&DOA::kIID_IUnknown, &out), 0);
    EXPECT_EQ(out, static_cast<DOA::INondelegatingUnknown*>(object));
    EXPECT_EQ(object->ReferenceCount(), 2);

    out = &out;
    EXPECT_EQ(object->NondelegatingQueryInterface(&kOtherId, &out), static_cast<std::int32_t>(0x80004002u));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->ReferenceCount(), 2);
    // Untrusted arguments: no id, no out.
    EXPECT_EQ(object->NondelegatingQueryInterface(nullptr, &out), kErrNoInterface);
    EXPECT_EQ(object->NondelegatingQueryInterface(&DOA::kIID_IUnknown, nullptr), kErrNoInterface);
    EXPECT_EQ(object->ReferenceCount(), 2);

    object->NondelegatingRelease();
    object->NondelegatingRelease();
    EXPECT_EQ(gDestroyed, 1);
}

// The host calls through the table: query, add, release in the first three
// slots and one deleting destructor in the fourth.
TEST_F(ReferenceCounting, HostCallsThroughTheTableSlots)
{
    Counted* object = new Counted;
    DOA::INondelegatingUnknown* face = object;
    void* const* slots = Slots(face);

    void* out = nullptr;
    EXPECT_EQ(reinterpret_cast<QueryFn>(slots[0])(face, &DOA::kIID_IUnknown, &out), 0);
    EXPECT_EQ(out, face);
    EXPECT_EQ(reinterpret_cast<CountFn>(slots[1])(face), 3u);
    EXPECT_EQ(reinterpret_cast<CountFn>(slots[2])(face), 2u);
    EXPECT_EQ(gDestroyed, 0);
    reinterpret_cast<DeleteFn>(slots[3])(face, DOA::kDeleteFreesMemory);
    EXPECT_EQ(gDestroyed, 1);
}
