#pragma once
// A doubly linked list whose nodes are handed around explicitly, so that a node can move
// from one list to another without being freed and made again (the pools rely on that:
// handing out and taking back moves nodes, never allocates).

#include <cassert>
#include <cstddef>

namespace QuarroEngine {

template <class T>
class LinkedList;

template <class T>
class LinkedListNode {
public:
    LinkedListNode() = default;
    explicit LinkedListNode(T value) : Value(std::move(value)) {}
    LinkedListNode(const LinkedListNode&) = delete;
    LinkedListNode& operator=(const LinkedListNode&) = delete;

    T Value{};

    LinkedListNode* Next() const { return _next; }
    LinkedListNode* Previous() const { return _previous; }
    LinkedList<T>* List() const { return _list; }

private:
    friend class LinkedList<T>;
    LinkedListNode* _next = nullptr;
    LinkedListNode* _previous = nullptr;
    LinkedList<T>* _list = nullptr;
};

// Does not own its nodes: whoever made a node disposes of it after unlinking it.
template <class T>
class LinkedList {
public:
    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() {
        while (_first) Remove(_first);
    }

    LinkedListNode<T>* First() const { return _first; }
    LinkedListNode<T>* Last() const { return _last; }
    std::size_t Count() const { return _count; }
    bool Empty() const { return _count == 0; }

    // `node` must not be in a list.
    void AddLast(LinkedListNode<T>* node) {
        assert(node && !node->_list);
        node->_list = this;
        node->_previous = _last;
        node->_next = nullptr;
        if (_last) _last->_next = node;
        else _first = node;
        _last = node;
        ++_count;
    }

    // `node` must be in this list.
    void Remove(LinkedListNode<T>* node) {
        assert(node && node->_list == this);
        if (node->_previous) node->_previous->_next = node->_next;
        else _first = node->_next;
        if (node->_next) node->_next->_previous = node->_previous;
        else _last = node->_previous;
        node->_next = node->_previous = nullptr;
        node->_list = nullptr;
        --_count;
    }

    // The first node holding `value`, or null.
    LinkedListNode<T>* Find(const T& value) const {
        for (LinkedListNode<T>* n = _first; n; n = n->_next)
            if (n->Value == value) return n;
        return nullptr;
    }

private:
    LinkedListNode<T>* _first = nullptr;
    LinkedListNode<T>* _last = nullptr;
    std::size_t _count = 0;
};

}  // namespace QuarroEngine
