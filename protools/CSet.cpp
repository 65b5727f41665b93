/*
 * Keeps a linked list and a pointer-to-node index in step. Add checks the index and links a node
 * at the tail only once its index entry exists; Remove finds the node through the index and
 * unlinks it; Clear frees the nodes by walking the list, then empties the index.
 */
#include "protools/CSet.h"

#include <new>

#include "protools/CDAEError.h"

namespace
{
// A set that cannot grow.
constexpr std::int32_t kErrNoSetMemory = -1;
} // namespace

void CSet::Add(void* value)
{
    if (Contains(value))
        return;
    Node* node = new (std::nothrow) Node{value, nullptr, mLast};
    if (!node)
        throw CDAEError(kErrNoSetMemory);
    // If the index insert fails, the node is freed before the throw, so the list and the count
    // stay as they were.
    try
    {
        mIndex.emplace(value, node);
    }
    catch (const std::bad_alloc&)
    {
        delete node;
        throw CDAEError(kErrNoSetMemory);
    }
    if (mLast)
        mLast->next = node;
    else
        mFirst = node;
    mLast = node;
    ++mCount;
}

void CSet::Remove(void* value)
{
    const auto found = mIndex.find(value);
    if (found == mIndex.end())
        return;
    Node* node = found->second;
    mIndex.erase(found);
    (node->previous ? node->previous->next : mFirst) = node->next;
    (node->next ? node->next->previous : mLast) = node->previous;
    delete node;
    --mCount;
}

void CSet::Clear()
{
    for (Node* node = mFirst; node;)
    {
        Node* next = node->next;
        delete node;
        node = next;
    }
    mFirst = nullptr;
    mLast = nullptr;
    mCount = 0;
    mIndex.clear();
}

void* CSet::At(std::int32_t n) const
{
    if (n < 1 || n > mCount)
        return nullptr;
    const Node* node = mFirst;
    // The walk starts at the head each time: At(3) follows next twice.
    for (std::int32_t i = 1; i < n; ++i)
        node = node->next;
    return node->value;
}

void CSet::AddAll(const CSet& other)
{
    if (&other == this)
        return;
    for (Cursor cursor(other); cursor.Valid(); cursor.Advance())
        Add(cursor.Value());
}
