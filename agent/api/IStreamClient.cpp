/*
 * Supplies the default constructor and destructor and the forwarding slots: each slot re-emits its
 * matching signal with this client in place of the client passed in, so receivers of a wrapping
 * client see the wrapper, not the inner client.
 */
#include "agent/api/IStreamClient.h"

IStreamClient::IStreamClient() = default;

IStreamClient::~IStreamClient() = default;

// The incoming client argument is unnamed and dropped; this replaces it.
void IStreamClient::OnFrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                               IPBPlayer::frameInfo info, IStreamClient*)
{
    emit FrameGot(time, frame, size, width, height, info, this);
}

void IStreamClient::OnAudioGot(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond,
                               int channels, IStreamClient*)
{
    // The data pointer passes on unchanged, so it lives only as long as the inner client's buffer.
    emit AudioGot(time, data, size, bitsPerSample, samplesPerSecond, channels, this);
}

void IStreamClient::OnErrorOccurred(IStreamClient::ErrorType error, IStreamClient*)
{
    emit ErrorOccurred(error, this);
}

void IStreamClient::OnFrameResolutionChanged(int width, int height, IStreamClient*)
{
    emit FrameResolutionChanged(width, height, this);
}

void IStreamClient::OnCodecChanged(QString codec, IStreamClient*)
{
    emit CodecChanged(codec, this);
}
