// The object pool's orders: hand-out, freeing, oldest-first freeing, predicate freeing,
// growing and shrinking, and the self-noded variant.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/pools/object_pool.h"

using QuarroEngine::IObjectPoolFFItem;
using QuarroEngine::LinkedListNode;
using QuarroEngine::ObjectPool;
using QuarroEngine::ObjectPoolFF;

namespace {

// Numbers its objects 1, 2, 3… in creation order and records the ones it disposes of.
struct Maker {
    // Incremented before use, so the first object is 1. That leaves 0 free to mean the empty value
    // that an exhausted pool hands out.
    int made = 0;
    std::vector<int> disposed;
    ObjectPool<int>::DInternalAlloc Alloc() {
        // The function keeps a pointer to this Maker, so the Maker must outlive the pool. The
        // tests declare it first, which makes it the last to be destroyed.
        return [this] { return ++made; };
    }
    ObjectPool<int>::DInternalFree Free() {
        return [this](int v) { disposed.push_back(v); };
    }
};

std::vector<int> Active(const ObjectPool<int>& pool) {
    std::vector<int> out;
    for (int v : pool.ActiveObjects()) out.push_back(v);
    return out;
}

TEST(ObjectPoolTest, HandsOutInCreationOrderAndReusesFreedObjectsInFreeingOrder) {
    Maker m;
    ObjectPool<int> pool(3, m.Alloc(), m.Free());
    EXPECT_EQ(pool.Size(), 3);
    EXPECT_EQ(pool.Allocate(), 1);
    EXPECT_EQ(pool.Allocate(), 2);
    EXPECT_EQ(pool.Allocate(), 3);
    EXPECT_EQ(pool.Allocate(), 0) << "an exhausted pool yields the empty value";
    pool.Free(1);
    pool.Free(3);
    // The free queue was empty before these two returns, so it now holds 1 then 3, and the next
    // hand-outs follow that order.
    EXPECT_EQ(pool.FreeCount(), 2);
    EXPECT_EQ(Active(pool), (std::vector<int>{2}));
    EXPECT_EQ(pool.Allocate(), 1);
    EXPECT_EQ(pool.Allocate(), 3);
    EXPECT_EQ(Active(pool), (std::vector<int>{2, 1, 3})) << "active objects in hand-out order";
    pool.Free(7);  // not in the pool
    pool.Free(0);  // empty
    pool.Free(1);
    pool.Free(1);  // no longer active
    // Of the last four calls only the first Free(1) counts. Were the second one to queue 1 again,
    // two callers could later hold the same object.
    EXPECT_EQ(pool.FreeCount(), 1);
    EXPECT_EQ(m.made, 3) << "hand-outs made nothing new";
}

TEST(ObjectPoolTest, FreeOldestStopsWhenNothingIsActive) {
    Maker m;
    ObjectPool<int> pool(4, m.Alloc(), m.Free());
    pool.Allocate();
    pool.Allocate();
    // Asks for five with only two active, so it must stop after 1 and 2. They join the queue
    // behind 3 and 4, giving 3, 4, 1, 2.
    pool.FreeOldest(5);
    EXPECT_EQ(pool.ActiveCount(), 0);
    EXPECT_EQ(pool.FreeCount(), 4);
    EXPECT_EQ(pool.Allocate(), 3) << "the untouched ones are still first, the freed ones follow";
    EXPECT_EQ(pool.Allocate(), 4);
    EXPECT_EQ(pool.Allocate(), 1);
    // Active objects are now 3, 4, 1 in hand-out order, so the two oldest are 3 and 4.
    pool.FreeOldest(2);
    EXPECT_EQ(Active(pool), (std::vector<int>{1}));
}

TEST(ObjectPoolTest, FreeSomeAndFreeAllKeepTheOrderOfWhatRemains) {
    Maker m;
    ObjectPool<int> pool(6, m.Alloc(), m.Free());
    for (int i = 0; i < 6; ++i) pool.Allocate();
    pool.FreeSome([](const int& v) { return v % 2 == 0; });
    EXPECT_EQ(Active(pool), (std::vector<int>{1, 3, 5}));
    // An empty predicate selects nothing, rather than everything or a failing call.
    pool.FreeSome({});
    EXPECT_EQ(pool.ActiveCount(), 3);
    pool.FreeAll();
    EXPECT_EQ(pool.ActiveCount(), 0);
    std::vector<int> order;
    // FreeSome queued 2, 4, 6 and FreeAll then added 1, 3, 5 behind them.
    for (int i = 0; i < 6; ++i) order.push_back(pool.Allocate());
    EXPECT_EQ(order, (std::vector<int>{2, 4, 6, 1, 3, 5})) << "freed objects queue up in freeing order";
}

TEST(ObjectPoolTest, TheWalkOverActiveObjectsSurvivesFreeingTheCurrentOne) {
    Maker m;
    ObjectPool<int> pool(4, m.Alloc(), m.Free());
    for (int i = 0; i < 4; ++i) pool.Allocate();
    std::vector<int> seen;
    for (int v : pool.ActiveObjects()) {
        seen.push_back(v);
        // Freeing moves the current object out of the active list, so the walk must not rely on
        // its position there to find the next one.
        pool.Free(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(pool.ActiveCount(), 0);
}

TEST(ObjectPoolTest, ShrinkingDisposesOfFreeObjectsFirstThenTheNewestHandOuts) {
    Maker m;
    ObjectPool<int> pool(4, m.Alloc(), m.Free());
    for (int i = 0; i < 3; ++i) pool.Allocate();  // 1, 2, 3 active; 4 free
    // Two of four must go: the free object 4 is disposed of first, then 3, the newest of the
    // active ones.
    pool.Size(2);
    EXPECT_EQ(m.disposed, (std::vector<int>{4, 3}));
    EXPECT_EQ(Active(pool), (std::vector<int>{1, 2}));
    EXPECT_EQ(pool.FreeCount(), 0);
    pool.Size(2);
    EXPECT_EQ(m.disposed.size(), 2u) << "the same size does nothing";
    pool.Size(5);
    EXPECT_EQ(pool.FreeCount(), 3);
    EXPECT_EQ(pool.Allocate(), 5) << "growth makes new objects at the back";
    pool.Size(0);
    EXPECT_EQ(pool.Size(), 0);
    // The 4 and 3 disposed of earlier, plus the remaining five: 1, 2 and the newly made 5, 6, 7.
    EXPECT_EQ(m.disposed.size(), 7u);
}

TEST(ObjectPoolTest, MissingFunctionsGiveEmptyObjects) {
    // Without an allocating function the pool still holds two entries, each a default std::string,
    // and shrinking works with no disposing function.
    ObjectPool<std::string> pool(2);
    EXPECT_EQ(pool.Size(), 2);
    EXPECT_EQ(pool.Allocate(), "");
    pool.Size(0);
    EXPECT_EQ(pool.Size(), 0);
}

struct Line : IObjectPoolFFItem<Line*> {
    explicit Line(int lineId) : id(lineId) {}
    int id;
    LinkedListNode<Line*> node;
    // The pool links this node into its lists, so an item must stay at a fixed address while the
    // pool holds it.
    LinkedListNode<Line*>& _pObjectPoolListNode() override { return node; }
};

TEST(ObjectPoolFFTest, ItemsMoveWithTheirOwnNodes) {
    std::vector<std::unique_ptr<Line>> lines;
    std::vector<int> disposed;
    ObjectPoolFF<Line*> pool(
        3,
        [&] {
            // The size is read before the push, so ids run 1, 2, 3. The vector owns the lines and
            // the pool sees raw pointers, which stay valid when the vector grows.
            lines.push_back(std::make_unique<Line>(static_cast<int>(lines.size()) + 1));
            return lines.back().get();
        },
        [&](Line* l) { disposed.push_back(l->id); });
    Line* a = pool.Allocate();
    Line* b = pool.Allocate();
    EXPECT_EQ(a->node.Value, a);
    EXPECT_EQ(a->node.List(), &pool.ActiveList());
    pool.Free(a);
    EXPECT_NE(a->node.List(), &pool.ActiveList());
    pool.Free(a);  // already free: no effect
    EXPECT_EQ(pool.FreeCount(), 2);
    EXPECT_EQ(pool.Allocate()->id, 3);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Size(1);
    // Active order was 2, 3, 1. Shrinking to one takes the newest hand-outs first, so 1 goes
    // before 3 and b remains.
    EXPECT_EQ(disposed, (std::vector<int>{1, 3}));
    EXPECT_EQ(pool.ActiveList().First()->Value, b);
}

}  // namespace
