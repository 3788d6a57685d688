/*
 * Files components into per-list buckets sorted by execution order, with each component
 * remembering its own index, so that removal needs no search through the items. While a walk is
 * running the buckets keep their shape: additions wait in `_pending`, and removals only leave null
 * holes. Once no walk runs, FlushPending files the waiting components, and Compact closes the
 * holes and renumbers the slots.
 */
#include <algorithm>

#include "platform/scene/scene_system.h"

namespace platform {

namespace {
int OrderOf(const Component* c) { return c->type().executionOrder; }
}  // namespace

// A component's slot in a list is its position within the bucket of its order; -2 marks
// an addition waiting for the current walk to end.
void ComponentLists::Add(ComponentList list, Component* c) {
    auto& slot = c->_slots[static_cast<int>(list)];
    if (slot != -1) return;
    if (_walking > 0) {
        slot = -2;
        _pending.push_back({list, c});
        return;
    }
    Insert(list, c);
}

// The binary search finds the first bucket whose order is not below the component's: with buckets
// -5, 0 and 10, order 3 gets a new bucket before 10. Within a bucket, components keep the order in
// which they were inserted.
void ComponentLists::Insert(ComponentList list, Component* c) {
    auto& buckets = _lists[static_cast<int>(list)];
    const int order = OrderOf(c);
    auto it =
        std::lower_bound(buckets.begin(), buckets.end(), order, [](const Bucket& b, int o) { return b.order < o; });
    if (it == buckets.end() || it->order != order) {
        it = buckets.insert(it, Bucket{});
        it->order = order;
    }
    c->_slots[static_cast<int>(list)] = static_cast<std::int32_t>(it->items.size());
    it->items.push_back(c);
}

void ComponentLists::Remove(ComponentList list, Component* c) {
    auto& slot = c->_slots[static_cast<int>(list)];
    if (slot == -1) return;
    if (slot == -2) {
        // The waiting entry is blanked, not erased. FlushPending skips it, and a new Add in the
        // same walk queues a fresh one.
        for (auto& p : _pending)
            if (p.component == c && p.list == list) p.component = nullptr;
        slot = -1;
        return;
    }
    auto& buckets = _lists[static_cast<int>(list)];
    const int order = OrderOf(c);
    for (auto& b : buckets) {
        if (b.order != order) continue;
        if (slot < static_cast<std::int32_t>(b.items.size()) && b.items[static_cast<std::size_t>(slot)] == c) {
            // A hole keeps the indices of the items behind it valid until Compact runs.
            b.items[static_cast<std::size_t>(slot)] = nullptr;
            ++b.holes;
            _dirty = true;
        }
        break;
    }
    slot = -1;
}

bool ComponentLists::Contains(ComponentList list, const Component* c) const {
    return c->_slots[static_cast<int>(list)] != -1;
}

void ComponentLists::FlushPending() {
    if (_pending.empty()) return;
    // Inserting may add buckets; no walk is running now.
    for (std::size_t i = 0; i < _pending.size(); ++i) {
        Pending p = _pending[i];
        if (!p.component) continue;
        p.component->_slots[static_cast<int>(p.list)] = -1;
        Insert(p.list, p.component);
    }
    _pending.clear();
}

// Components still waiting in `_pending` are not counted here, though Contains already reports
// them.
std::size_t ComponentLists::Count(ComponentList list) const {
    std::size_t n = 0;
    for (const auto& b : _lists[static_cast<int>(list)]) n += b.items.size() - static_cast<std::size_t>(b.holes);
    return n;
}

void ComponentLists::Compact() {
    if (!_dirty || _walking > 0) return;
    for (int l = 0; l < static_cast<int>(ComponentList::Count); ++l) {
        for (auto& b : _lists[l]) {
            if (b.holes == 0) continue;
            // Survivors slide down in order: [A, null, C] becomes [A, C], and C's slot goes from 2
            // to 1.
            std::size_t out = 0;
            for (std::size_t i = 0; i < b.items.size(); ++i) {
                Component* c = b.items[i];
                if (!c) continue;
                c->_slots[l] = static_cast<std::int32_t>(out);
                b.items[out++] = c;
            }
            b.items.resize(out);
            b.holes = 0;
        }
    }
    _dirty = false;
}

// Slots go back to -1 because Add returns early for a component with any other value.
void ComponentLists::Clear() {
    for (auto& l : _lists) {
        for (auto& b : l)
            for (Component* c : b.items)
                if (c) std::fill(std::begin(c->_slots), std::end(c->_slots), -1);
        l.clear();
    }
    for (auto& p : _pending)
        if (p.component) std::fill(std::begin(p.component->_slots), std::end(p.component->_slots), -1);
    _pending.clear();
    _dirty = false;
}

}  // namespace platform
