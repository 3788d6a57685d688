#pragma once
// A pool of plain objects kept in two lists, free and active, with a caller-supplied
// function that makes an object when the pool grows and one that disposes of it when the
// pool shrinks.
//
// Allocate takes the front of the free list and appends it to the active list (oldest
// hand-out first); Free moves an object back to the end of the free list. Both move list
// nodes and allocate nothing; only growing makes nodes. Allocate on an exhausted pool
// yields the empty value (T{}), and the caller decides what to do.
//
// ObjectPoolFF<T> is the same pool for items that carry their own list node, so freeing
// needs no search; such an item belongs to at most one pool. Main thread only.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "framework/pools/linked_list.h"

namespace QuarroEngine {

template <class T>
class ObjectPool {
public:
    using DInternalAlloc = std::function<T()>;
    using DInternalFree = std::function<void(T)>;
    using Node = LinkedListNode<T>;

    explicit ObjectPool(int size = 0, DInternalAlloc internalAllocFn = {}, DInternalFree internalFreeFn = {})
            : _internalAlloc(internalAllocFn ? std::move(internalAllocFn) : DefaultAlloc()),
              _internalFree(internalFreeFn ? std::move(internalFreeFn) : DefaultFree()) {
        Resize(size);
    }
    // Releases the nodes; the objects still in the pool are the owner's to dispose of
    // (Size(0) first disposes of them through the free function).
    virtual ~ObjectPool() { ReleaseAllNodes(); }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    int Size() const { return FreeCount() + ActiveCount(); }
    void Size(int newSize) { Resize(newSize); }
    int FreeCount() const { return static_cast<int>(_freeList.Count()); }
    int ActiveCount() const { return static_cast<int>(_activeList.Count()); }
    const LinkedList<T>& ActiveList() const { return _activeList; }

    // The active objects, oldest first. The walk reads each node's successor before it
    // yields the object, so the body may free the object it was given.
    class ActiveObjectsRange {
    public:
        class Iterator {
        public:
            explicit Iterator(Node* node) : _node(node), _next(node ? node->Next() : nullptr) {}
            const T& operator*() const { return _node->Value; }
            Iterator& operator++() {
                _node = _next;
                _next = _node ? _node->Next() : nullptr;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return _node != other._node; }

        private:
            Node* _node;
            Node* _next;
        };
        explicit ActiveObjectsRange(const LinkedList<T>& list) : _list(list) {}
        Iterator begin() const { return Iterator(_list.First()); }
        Iterator end() const { return Iterator(nullptr); }

    private:
        const LinkedList<T>& _list;
    };
    ActiveObjectsRange ActiveObjects() const { return ActiveObjectsRange(_activeList); }

    T Allocate() {
        Node* node = _freeList.First();
        if (!node) return T{};
        _freeList.Remove(node);
        _activeList.AddLast(node);
        return node->Value;
    }

    void Free(const T& obj) {
        if (obj == T{}) return;
        Node* node = GetActiveListNode(obj);
        if (!node || node->List() != &_activeList) return;
        _activeList.Remove(node);
        _freeList.AddLast(node);
    }

    void FreeOldest(int count) {
        while (!_activeList.Empty() && count > 0) {
            FreeNode(_activeList.First());
            --count;
        }
    }

    void FreeSome(const std::function<bool(const T&)>& wantFree) {
        if (!wantFree) return;
        for (Node* node = _activeList.First(); node;) {
            Node* next = node->Next();
            if (wantFree(node->Value)) FreeNode(node);
            node = next;
        }
    }

    void FreeAll() {
        while (!_activeList.Empty()) FreeNode(_activeList.First());
    }

protected:
    // For subclasses that override the node hooks: the base constructor cannot reach the
    // overrides, so the subclass's constructor fills the pool (Size(size)) itself.
    struct DeferFill {};
    ObjectPool(DeferFill, DInternalAlloc internalAllocFn, DInternalFree internalFreeFn)
            : _internalAlloc(internalAllocFn ? std::move(internalAllocFn) : DefaultAlloc()),
              _internalFree(internalFreeFn ? std::move(internalFreeFn) : DefaultFree()) {}

    // The node that is to hold a new object.
    virtual Node* InitListNode(const T& obj) { return new Node(obj); }
    // The active node of an object.
    virtual Node* GetActiveListNode(const T& obj) { return _activeList.Find(obj); }
    // Disposes of a node that InitListNode made, once its object has left the pool.
    virtual void ReleaseListNode(Node* node) { delete node; }

    // Unlinks and releases every node (a subclass whose nodes are not the pool's calls this
    // from its own destructor, while its ReleaseListNode still applies).
    void ReleaseAllNodes() {
        for (LinkedList<T>* list : {&_freeList, &_activeList}) {
            while (Node* n = list->Last()) {
                list->Remove(n);
                ReleaseListNode(n);
            }
        }
    }

private:
    static const DInternalAlloc& DefaultAlloc() {
        static const DInternalAlloc emptyAlloc = [] { return T{}; };
        return emptyAlloc;
    }
    static const DInternalFree& DefaultFree() {
        static const DInternalFree noFree = [](T) {};
        return noFree;
    }

    void FreeNode(Node* node) {
        _activeList.Remove(node);
        _freeList.AddLast(node);
    }

    void Resize(int newSize) {
        if (newSize < 0) newSize = 0;
        int size = Size();
        for (; size < newSize; ++size) _freeList.AddLast(InitListNode(_internalAlloc()));
        while (size > newSize && !_freeList.Empty()) {
            Dispose(_freeList, _freeList.Last());
            --size;
        }
        while (size > newSize && !_activeList.Empty()) {
            Dispose(_activeList, _activeList.Last());
            --size;
        }
    }

    void Dispose(LinkedList<T>& list, Node* node) {
        list.Remove(node);
        T obj = std::move(node->Value);
        ReleaseListNode(node);
        _internalFree(std::move(obj));
    }

    LinkedList<T> _freeList;
    LinkedList<T> _activeList;
    DInternalAlloc _internalAlloc;
    DInternalFree _internalFree;
};

// An item of an ObjectPoolFF<T> (T is a pointer to the item's class): the item owns the
// list node that holds it in the pool.
template <class T>
class IObjectPoolFFItem {
public:
    virtual ~IObjectPoolFFItem() = default;
    virtual LinkedListNode<T>& _pObjectPoolListNode() = 0;
};

template <class T>
class ObjectPoolFF : public ObjectPool<T> {
    static_assert(std::is_pointer_v<T>, "ObjectPoolFF holds pointers to items that carry their node");

public:
    using typename ObjectPool<T>::Node;
    using typename ObjectPool<T>::DInternalAlloc;
    using typename ObjectPool<T>::DInternalFree;

    explicit ObjectPoolFF(int size = 0, DInternalAlloc internalAllocFn = {}, DInternalFree internalFreeFn = {})
            : ObjectPool<T>(typename ObjectPool<T>::DeferFill{}, std::move(internalAllocFn),
                            std::move(internalFreeFn)) {
        this->Size(size);
    }
    ~ObjectPoolFF() override { this->ReleaseAllNodes(); }

protected:
    Node* InitListNode(const T& obj) override {
        Node& node = obj->_pObjectPoolListNode();
        node.Value = obj;
        return &node;
    }
    Node* GetActiveListNode(const T& obj) override { return &obj->_pObjectPoolListNode(); }
    void ReleaseListNode(Node* /*node*/) override {}
};

}  // namespace QuarroEngine
