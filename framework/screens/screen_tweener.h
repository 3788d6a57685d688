#pragma once
// Anything inside a screen that animates its coming and going. A screen collects every
// tweener in its object tree on its first show and starts the ones that auto-tween.

class IScreenTweener {
public:
    virtual ~IScreenTweener() = default;

    virtual bool _pIsAutoTweenIn() const = 0;
    virtual bool _pIsAutoTweenOut() const = 0;
    // Seconds; negative when the tweener cannot tell and ends the tween itself.
    virtual float _pAutoTweenInDuration() const = 0;
    virtual float _pAutoTweenOutDuration() const = 0;
    // The next screen of the flow waits for a blocking out-tween.
    virtual bool _pIsAutoTweenOutBlocking() const = 0;
    virtual bool _pIsTweeningIn() const = 0;
    virtual bool _pIsTweeningOut() const = 0;
    virtual void BeginAutoTweenIn() = 0;
    virtual void BeginAutoTweenOut() = 0;
    virtual void ForceEndTween() = 0;
};
