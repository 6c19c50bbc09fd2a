/*
 * Builds complete sound files in memory and returns their bytes as strings; writing them to disk
 * is left to the tests. Tone is the common source: the WAV, Ogg and MP3 builders each ask it for
 * interleaved 16-bit samples and wrap or encode them. The two tag builders return a tag alone, to
 * be joined to a file by the caller. The functions share no state, and an encoder that refuses its
 * settings aborts the program, since no test could go on without its input.
 */
#pragma once

// Sound files written by the tests themselves: tones in WAV, Ogg Vorbis
// (libvorbisenc) and MP3 (LAME), with the tags and faults the tests need.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

namespace SND::Testing {

// Appends the lowest byte first, as WAV wants it: 22050 is 0x5622 and becomes 22 56 with two
// bytes. Higher bytes that do not fit are dropped. `bytes` may be 4 at most, the width of the
// value.
inline void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 440 Hz tone, interleaved, at half scale.
inline std::vector<int16_t> Tone(unsigned channels, unsigned rate, double seconds)
{
    // Part of a frame is cut off. One second at 22050 Hz in stereo gives 22050 frames and 44100
    // samples, with the same wave in both channels.
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<int16_t> samples(frames * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
            samples[f * channels + c] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440.0 * f / rate));
    return samples;
}

// What WavFile writes. The defaults make a plain file of one second; the other values let a test
// build headers that do not fit the samples.
struct WavShape
{
    unsigned channels = 1;
    // 8 gives one-byte samples. Any other value is written to the header as it stands, with
    // samples of two bytes.
    unsigned bits = 16;
    unsigned rate = 22050;
    double seconds = 1.0;
    // 1 is plain PCM. Another tag changes the header only, as the samples stay PCM.
    uint16_t formatTag = 1;
    // The data chunk's size as written; 0 for the real one.
    uint32_t claimedDataSize = 0;
};

inline std::string WavFile(const WavShape& shape)
{
    const std::vector<int16_t> tone = Tone(shape.channels, shape.rate, shape.seconds);
    std::string data;
    for (const int16_t sample : tone) {
        // 8-bit WAV samples are unsigned with their middle at 128: 16000 becomes 62 + 128 = 190,
        // and 0 becomes 128.
        if (shape.bits == 8)
            data.push_back(static_cast<char>((sample >> 8) + 128));
        else
            PutLe(data, static_cast<uint16_t>(sample), 2);
    }
    std::string fmt;
    // Bytes per frame: 2 channels of 16 bits give 4. The byte rate written below is this times the
    // sample rate.
    const unsigned align = shape.channels * shape.bits / 8;
    PutLe(fmt, shape.formatTag, 2);
    PutLe(fmt, shape.channels, 2);
    PutLe(fmt, shape.rate, 4);
    PutLe(fmt, shape.rate * align, 4);
    PutLe(fmt, align, 2);
    PutLe(fmt, shape.bits, 2);
    // Formats other than PCM carry an extension: its size of 2, then two zero bytes. The fmt chunk
    // grows from 16 to 20 bytes.
    if (shape.formatTag != 1) {
        PutLe(fmt, 2, 2);
        PutLe(fmt, 0, 2);
    }
    std::string body = "WAVEfmt ";
    PutLe(body, static_cast<uint32_t>(fmt.size()), 4);
    body += fmt;
    body += "data";
    // A claimed size replaces this number only. The samples and the RIFF size stay real, so a
    // reader meets a data chunk that disagrees with the file.
    PutLe(body, shape.claimedDataSize ? shape.claimedDataSize : static_cast<uint32_t>(data.size()), 4);
    body += data;
    std::string file = "RIFF";
    // Counts everything after these 8 bytes. For the default shape that is 36 bytes of headers and
    // 44100 of samples, 44136 in all.
    PutLe(file, static_cast<uint32_t>(body.size()), 4);
    return file + body;
}

// Encodes the tone with libvorbisenc at a low variable quality. Samples go into the analysis,
// blocks and packets come out, and the Ogg stream gathers the packets into pages. Each comment is
// a whole "NAME=value" entry.
inline std::string OggFile(unsigned channels, unsigned rate, double seconds,
                           const std::vector<std::string>& comments = {})
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), 0.1f) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& text : comments)
        vorbis_comment_add(&comment, text.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    std::string out;
    ogg_page page;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out even if they do not fill a page. Vorbis wants the audio to
    // begin on a page of its own.
    while (ogg_stream_flush(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }
    const std::vector<int16_t> tone = Tone(channels, rate, seconds);
    const std::size_t frames = tone.size() / channels;
    const std::size_t piece = 4096;
    bool ended = false;
    // For 22050 frames this takes five pieces of 4096, one of 1570 and a last round with none
    // left, which closes the stream.
    for (std::size_t at = 0; !ended;) {
        const std::size_t count = std::min(piece, frames - at);
        if (count == 0) {
            // Writing zero frames tells the encoder that the input is over, and it marks the last
            // packet as the end of the stream.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // The encoder wants a separate row of floats between -1 and 1 for each channel, so the
            // interleaved samples are taken apart here.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (std::size_t f = 0; f < count; ++f)
                for (unsigned c = 0; c < channels; ++c)
                    buffer[c][f] = tone[(at + f) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            at += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
                    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // Ends the loop even when the final packet did not fill a page and no page with the end
        // mark has come out yet. The flush after the loop writes that page.
        if (count == 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }
    // Released in the reverse order of use: the block and the analysis depend on the info, which
    // therefore goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

inline std::string Mp3File(unsigned channels, unsigned rate, double seconds)
{
    lame_global_flags* const lame = lame_init();
    lame_set_num_channels(lame, static_cast<int>(channels));
    lame_set_in_samplerate(lame, static_cast<int>(rate));
    // The same rate in and out keeps LAME from resampling the tone.
    lame_set_out_samplerate(lame, static_cast<int>(rate));
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 64);
    lame_set_quality(lame, 7);
    // Without this LAME would put an information frame first; the output is to start with the
    // audio itself.
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0)
        std::abort();
    std::vector<int16_t> tone = Tone(channels, rate, seconds);
    const int frames = static_cast<int>(tone.size() / channels);
    // LAME's worst case for one call: 8820 frames need 11025 + 7200 = 18225 bytes.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * frames + 7200));
    int written = 0;
    // The interleaved call expects two channels, so mono goes through the other one with the tone
    // given for both sides.
    if (channels == 1)
        written = lame_encode_buffer(lame, tone.data(), tone.data(), frames, buffer.data(), int(buffer.size()));
    else
        written = lame_encode_buffer_interleaved(lame, tone.data(), frames, buffer.data(), int(buffer.size()));
    // LAME reports errors as negative numbers. These count as no bytes, which keeps them from
    // becoming a huge length.
    std::string out(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(std::max(0, written)));
    // LAME holds back its last frames until the flush. The buffer can be used again because its
    // first content is already copied to `out`.
    written = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(std::max(0, written)));
    lame_close(lame);
    return out;
}

// An ID3v2 header whose synchsafe size is the four bytes given, and that many
// bytes of tag (or `body` bytes when given).
inline std::string Id3v2(const unsigned char size[4], std::size_t body)
{
    // After "ID3" come version 3, revision 0 and no flags. A synchsafe size has 7 bits in each
    // byte, so 0 0 1 0 means 128. It is not checked against `body`, which lets a test claim more
    // than it writes.
    std::string tag = "ID3";
    tag.push_back(3);
    tag.push_back(0);
    tag.push_back(0);
    for (int i = 0; i < 4; ++i)
        tag.push_back(static_cast<char>(size[i]));
    tag.append(body, '\0');
    return tag;
}

inline std::string Id3v1(const std::string& title, const std::string& artist)
{
    std::string tag = "TAG";
    // Fields have a fixed width: longer text is cut, shorter text is filled with zero bytes.
    auto field = [&tag](const std::string& text, std::size_t width) {
        std::string padded = text.substr(0, width);
        padded.resize(width, '\0');
        tag += padded;
    };
    field(title, 30);
    field(artist, 30);
    field("album", 30);
    field("2026", 4);
    // The fields so far make 3 + 30 + 30 + 30 + 4 = 97 bytes. Zeros fill the comment and the genre
    // up to the 128 that a reader looks for at the very end of a file.
    tag.resize(128, '\0');
    return tag;
}

} // namespace SND::Testing
