// A set of object pointers kept in insertion order: a doubly linked list of
// nodes and an index from pointer to node. The native plug-in objects keep
// their ports, workers and data blocks in such sets. Allocation failures
// throw CDAEError -1 and leave the set as it was.
#pragma once

#include <cstdint>
#include <map>

class CSet
{
public:
    CSet() = default;
    // [host]
    ~CSet() { Clear(); }
    CSet(const CSet&) = delete;
    CSet& operator=(const CSet&) = delete;

    // [host, allocates] Appends value unless it is a member already.
    void Add(void* value);
    // [host] Removes value when it is a member.
    void Remove(void* value);
    // [host] The number of members.
    std::int32_t Count() const { return mCount; }
    // [host] True when value is a member.
    bool Contains(void* value) const { return mIndex.count(value) != 0; }
    // [host] Removes every member.
    void Clear();
    // [host] The n-th member from 1; null outside 1..Count.
    void* At(std::int32_t n) const;
    // [host, allocates] Adds each member of other, in its order.
    void AddAll(const CSet& other);

    struct Node
    {
        void* value;
        Node* next;
        Node* previous;
    };

    // A forward walk over the members in order.
    class Cursor
    {
    public:
        // [host] Starts at the first member.
        explicit Cursor(const CSet& set) : mNode(set.mFirst) {}
        // [host]
        bool Valid() const { return mNode != nullptr; }
        void* Value() const { return mNode->value; }
        void Advance() { mNode = mNode->next; }

    private:
        const Node* mNode;
    };

private:
    Node* mFirst = nullptr;
    Node* mLast = nullptr;
    std::int32_t mCount = 0;
    std::map<void*, Node*> mIndex;
};
