#pragma once
// Hands out increasing integer ids, starting at 0.

class SimpleIntegerIdGenerator {
public:
    // The next id (then moves on).
    int _pNew() { return _next++; }
    void Reset() { _next = 0; }

private:
    int _next = 0;
};
