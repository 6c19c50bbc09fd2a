#pragma once

#include <cstddef>
#include <cstdint>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/LogUtils.h"
#include "library/dev/src/p2p/P2pMessages.h"

namespace P2PTEST {

// Whatever decodes as T must encode again at the version it was read with
// and decode to the same value; bodies that do not decode are fine.
template <class T>
bool RoundTripsAtItsVersion(const NET::Data& body, T& first, bool& decoded)
{
    unsigned int version = 0;
    decoded = false;
    try {
        NET::Serializer::IArchive ar(body);
        NET::Serializer::ReadVersion(ar);
        version = ar.version;
        NET::Serializer::Form<T>::Read(first, ar);
    } catch (const NET::Serializer::Exception&) {
        return true;
    }
    decoded = true;
    NET::Serializer::OArchive out;
    NET::Serializer::WriteVersion(version, out);
    NET::Serializer::Form<T>::Write(first, out);
    const NET::Data again = NET::Serializer::GetData(out);
    T second;
    NET::Serializer::FromData(again, second);
    return first == second;
}

template <class T>
bool RoundTripsAtItsVersion(const NET::Data& body)
{
    T value{};
    bool decoded = false;
    return RoundTripsAtItsVersion(body, value, decoded);
}

// Received bytes read as every peer-to-peer body; false on a value that
// does not survive its own encoding.
inline bool MessagesRoundTrip(const std::uint8_t* bytes, std::size_t size)
{
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(bytes));
    P2P::DiffusionListState state;
    bool stateDecoded = false;
    const bool same = RoundTripsAtItsVersion<P2P::P2pConnectMessage>(body)
                      && RoundTripsAtItsVersion<P2P::RemoveDiffusionListMessage>(body)
                      && RoundTripsAtItsVersion<P2P::AddClientMessage>(body)
                      && RoundTripsAtItsVersion<P2P::RemoveClientMessage>(body)
                      && RoundTripsAtItsVersion<P2P::OkConnectMessage>(body)
                      && RoundTripsAtItsVersion<P2P::AddDiffusionListMessage>(body)
                      && RoundTripsAtItsVersion<P2P::NewConnectMessage>(body)
                      && RoundTripsAtItsVersion<bool>(body)
                      && RoundTripsAtItsVersion(body, state, stateDecoded);
    if (stateDecoded)
        P2P::LogStateOf(state);
    return same;
}

} // namespace P2PTEST
