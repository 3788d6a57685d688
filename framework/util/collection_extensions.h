/*
 * Static templates that read, pick from, copy and resize vectors. Helpers taking a const list
 * return values or copies and leave it alone; those taking a non-const reference or a pointer
 * change the caller's list in place. An empty list or a failed pick gives T{}, so the element type
 * needs a default constructor there, and a caller cannot tell that answer from a stored element
 * equal to T{}.
 */
#pragma once
// List helpers over std::vector. Random picks draw from the engine's seeded random source.
// Errors are raised only where a caller's mistake would otherwise go unnoticed (a negative
// count); everything else answers with the default value.

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/engine/random.h"

class CollectionExtensions {
public:
    CollectionExtensions() = delete;

    template <class T>
    static T First(const std::vector<T>& list) {
        return list.empty() ? T{} : list.front();
    }
    template <class T>
    static T Last(const std::vector<T>& list) {
        return list.empty() ? T{} : list.back();
    }

    template <class T>
    static T GetRandom(const std::vector<T>& list) {
        if (list.empty()) return T{};
        // The upper bound is the list size, so the empty case has to be handled before drawing.
        return list[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(list.size())))];
    }
    template <class T>
    static T GetRandom(std::vector<T>& list, bool doRemove) {
        if (list.empty()) return T{};
        const auto i = static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(list.size())));
        // Copied out before the erase, which would otherwise destroy it. The remaining elements
        // keep their order.
        T item = list[i];
        if (doRemove) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return item;
    }
    // Any element but the first occurrence of `excluding`.
    template <class T>
    static T GetRandomExcluding(const std::vector<T>& list, const T& excluding) {
        const auto at = std::find(list.begin(), list.end(), excluding);
        if (at == list.end()) return GetRandom(list);
        // The only element is the excluded one, so there is nothing to pick.
        if (list.size() < 2) return T{};
        const int count = static_cast<int>(list.size());
        const int index = static_cast<int>(at - list.begin());
        // Steps 1 to count - 1 places on from the excluded index and wraps round, so it cannot
        // land there again and needs no retry. With 4 elements, the excluded one at 2 and a step
        // of 3, the pick is (2 + 3) % 4 = 1.
        return list[static_cast<std::size_t>((index + platform::Random::Range(1, count)) % count)];
    }

    template <class T>
    static std::vector<T> Push(const std::vector<T>& array, const T& item) {
        std::vector<T> out = array;
        out.push_back(item);
        return out;
    }
    template <class T>
    static std::vector<T> Concat(const std::vector<T>& a, const std::vector<T>& b) {
        std::vector<T> out = a;
        out.insert(out.end(), b.begin(), b.end());
        return out;
    }

    template <class T>
    static int IndexOf(const std::vector<T>& list, const T& item) {
        const auto at = std::find(list.begin(), list.end(), item);
        // Gives the first match, or -1 when there is none, which Contains relies on.
        return at == list.end() ? -1 : static_cast<int>(at - list.begin());
    }
    template <class T>
    static bool Contains(const std::vector<T>& list, const T& item) {
        return IndexOf(list, item) >= 0;
    }

    // Removes each of `items` once.
    template <class T>
    static void Remove(std::vector<T>& list, const std::vector<T>& items) {
        for (const T& item : items) {
            // Only the first match goes for each entry: removing {1} from {1, 2, 1} leaves {2, 1},
            // and removing {1, 1} leaves {2}. Entries not found are passed over.
            const auto at = std::find(list.begin(), list.end(), item);
            if (at != list.end()) list.erase(at);
        }
    }

    // Makes `toList` equal to `list`, reusing its elements' places.
    template <class T>
    static void CloneTo(const std::vector<T>& list, std::vector<T>* toList) {
        if (!toList) return;
        // The shared length is assigned over existing elements, then the tail is added or cut.
        // Going from 3 elements to 5 assigns 3 and inserts 2; from 5 to 3 it assigns 3 and drops
        // 2.
        const std::size_t common = std::min(list.size(), toList->size());
        std::copy(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(common), toList->begin());
        if (list.size() > common)
            toList->insert(toList->end(), list.begin() + static_cast<std::ptrdiff_t>(common), list.end());
        else toList->resize(list.size());
    }

    template <class T>
    static void ForEach(const std::vector<T>& list, const std::function<void(const T&)>& action) {
        if (!action) return;
        for (const T& item : list) action(item);
    }
    template <class T>
    static std::vector<T> FindAll(const std::vector<T>& list, const std::function<bool(const T&)>& match) {
        // Without a predicate everything matches, so the whole list is copied.
        if (!match) return list;
        std::vector<T> out;
        for (const T& item : list)
            if (match(item)) out.push_back(item);
        return out;
    }
    template <class T>
    static void SafeClear(std::vector<T>* list) {
        if (list && !list->empty()) list->clear();
    }

    template <class T>
    static void SetCountAtLeast(std::vector<T>* list, int n, const T& value = T{},
                                const std::function<void(int)>& onPreAdd = {},
                                const std::function<void(int)>& onAdded = {}) {
        if (!list) throw std::invalid_argument("list is null");
        // The size is read again on each pass, so changes made by the callbacks count. Growing
        // from 1 to 3 reports indexes 1 and 2, each before and after its element is added; a list
        // already long enough, or a negative n, adds nothing.
        while (static_cast<int>(list->size()) < n) {
            const int index = static_cast<int>(list->size());
            if (onPreAdd) onPreAdd(index);
            list->push_back(value);
            if (onAdded) onAdded(index);
        }
    }
    template <class T>
    static void SetCountAtMost(std::vector<T>* list, int n, const std::function<void(int)>& onPreRemove = {},
                               const std::function<void(int)>& onRemoved = {}) {
        if (n < 0) throw std::out_of_range("expected non-negative value");
        if (!list) throw std::invalid_argument("list is null");
        // Removes from the back, so the kept elements do not move. Shrinking from 5 to 3 reports
        // index 4, then 3; onRemoved hears an index that no longer exists in the list.
        while (static_cast<int>(list->size()) > n) {
            const int index = static_cast<int>(list->size()) - 1;
            if (onPreRemove) onPreRemove(index);
            list->pop_back();
            if (onRemoved) onRemoved(index);
        }
    }
    template <class T>
    static void SetCount(std::vector<T>* list, int n, const T& value = T{}) {
        // Checked here first because SetCountAtLeast accepts a negative count without complaint.
        // After that at most one of the two calls changes the list.
        if (n < 0) throw std::out_of_range("expected non-negative value");
        SetCountAtLeast(list, n, value);
        SetCountAtMost(list, n);
    }
};
