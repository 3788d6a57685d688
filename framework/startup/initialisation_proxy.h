#pragma once
// Lets a service that already has another base class run as a start-up job: the proxy
// is the job and forwards to the target through ITarget. The target keeps the state in
// a field of its own. A proxy without a usable target finishes at once when started.

#include "framework/startup/initialisation_object.h"

class InitialisationProxy : public InitialisationObject {
public:
    static constexpr const char* LOG_TAG = "[InitialisationProxy] ";

    class ITarget {
    public:
        virtual ~ITarget() = default;
        virtual InitialisationState _pInitialisationState() const = 0;
        virtual void _pInitialisationState(InitialisationState state) = 0;
        virtual void OnStartInitialising() = 0;
        virtual InitialisationState OnUpdateInitialising() = 0;
    };

    void OnCreate() override;
    void OnDestroy() override;
    void startInitialising() override;
    InitialisationState updateInitialisation() override;

    // For targets set up in code before the proxy is created (an inactive object); the
    // target must outlive the proxy.
    void SetTarget(ITarget* target) { _target = target; }
    ITarget* _pTarget() const;

    template <class T>
    static void Describe(platform::TypeBuilder<T>& t) {
        InitialisationObject::Describe(t);
        t.Field("_targetScript", &InitialisationProxy::_targetScript);
    }

private:
    bool TargetLost();

    platform::Ref<platform::Component> _targetScript;
    ITarget* _target = nullptr;
    bool _targetFromScript = false;  // _target is _targetScript, alive only while it is
};
