/*
 * Gives list-style access to a vector that the wrapper neither owns nor copies. The base class
 * holds a pointer or a getter, and the derived class resolves it again through _pWrappedList() for
 * each read, so changes to the vector show up at once. The vector must therefore stay alive while
 * the wrapper is being read.
 */
#pragma once
// A read-only view of a list that someone else owns and changes: reads go to the wrapped
// list (a stored one, or the one a function returns each time), writes raise an error.

#include <functional>
#include <stdexcept>
#include <vector>

namespace QuarroEngine {

template <class T>
class ReadOnlyListWrapperBase {
public:
    explicit ReadOnlyListWrapperBase(const std::vector<T>* wrappedList) : _wrappedList(wrappedList) {}
    explicit ReadOnlyListWrapperBase(std::function<const std::vector<T>*()> getWrappedList)
            : _getWrappedList(std::move(getWrappedList)) {}

    // An empty list stands in when there is nothing to wrap.
    const std::vector<T>& _pWrappedList() const {
        static const std::vector<T> empty;
        // A stored pointer wins; the getter runs only when that pointer is null. The getter is
        // tested first because calling an empty std::function throws.
        const std::vector<T>* list = _wrappedList ? _wrappedList : (_getWrappedList ? _getWrappedList() : nullptr);
        return list ? *list : empty;
    }

protected:
    const std::vector<T>* _wrappedList = nullptr;
    std::function<const std::vector<T>*()> _getWrappedList;
};

template <class T>
class ReadOnlyListWrapper : public ReadOnlyListWrapperBase<T> {
public:
    using ReadOnlyListWrapperBase<T>::ReadOnlyListWrapperBase;
    using ReadOnlyListWrapperBase<T>::_pWrappedList;

    const T& operator[](std::size_t index) const { return _pWrappedList().at(index); }
    int Count() const { return static_cast<int>(_pWrappedList().size()); }
    bool IsReadOnly() const { return true; }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    int IndexOf(const T& item) const {
        // Resolved once, so the size and the elements compared come from the same list.
        const auto& list = _pWrappedList();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == item) return static_cast<int>(i);
        return -1;
    }
    void CopyTo(std::vector<T>& array, std::size_t arrayIndex) const {
        const auto& list = _pWrappedList();
        // Grows the array when needed and never shrinks it: with 2 elements, arrayIndex 3 and 2
        // items to copy, it becomes 5 long and the items land at 3 and 4.
        if (array.size() < arrayIndex + list.size()) array.resize(arrayIndex + list.size());
        std::copy(list.begin(), list.end(), array.begin() + static_cast<std::ptrdiff_t>(arrayIndex));
    }
    // begin() and end() resolve the list separately, so a getter has to return the same vector for
    // both during a loop.
    auto begin() const { return _pWrappedList().begin(); }
    auto end() const { return _pWrappedList().end(); }

    [[noreturn]] void Set(std::size_t, const T&) { throw std::logic_error("Cannot set item in readonly list"); }
    [[noreturn]] void Add(const T&) { throw std::logic_error("Cannot add item in readonly list"); }
    [[noreturn]] void Clear() { throw std::logic_error("Cannot clear items in readonly list"); }
    [[noreturn]] void Insert(std::size_t, const T&) { throw std::logic_error("Cannot insert item in readonly list"); }
    [[noreturn]] bool Remove(const T&) { throw std::logic_error("Cannot remove item in readonly list"); }
    [[noreturn]] void RemoveAt(std::size_t) { throw std::logic_error("Cannot remove item in readonly list"); }
};

}  // namespace QuarroEngine
