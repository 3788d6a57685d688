#pragma once
// The OpenAL headers, with the few OpenAL Soft extension names the audio code uses. The
// browser build's OpenAL (emscripten's, on Web Audio) has no alext.h and no ALC_APIENTRY;
// the extensions themselves are looked up at run time, and a missing one (the loopback
// device there) is reported as not there. It has no stereo angles either: stereo clips
// play unbalanced there.

#include <AL/al.h>
#include <AL/alc.h>

#ifdef __EMSCRIPTEN__
#ifndef AL_APIENTRY
#define AL_APIENTRY
#endif
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406
#define ALC_HRTF_SOFT 0x1992
typedef ALCdevice*(ALC_APIENTRY* LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean(ALC_APIENTRY* LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void(ALC_APIENTRY* LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#else
#include <AL/alext.h>
#endif
