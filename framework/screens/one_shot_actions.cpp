#include "framework/screens/one_shot_actions.h"

void OneShotActions::InvokeAndClear() {
    if (_pending.empty()) return;
    if (_isRunning) {
        // A callback ran the list again: its second buffer is in use.
        std::vector<Action> nested;
        nested.swap(_pending);
        for (Action& a : nested) a();
        return;
    }
    _isRunning = true;
    _running.swap(_pending);
    for (Action& a : _running) a();
    _running.clear();
    _isRunning = false;
}
