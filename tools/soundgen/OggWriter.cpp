// Ogg Vorbis encoding.
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace lf::soundgen {

// Encodes whole buffers into an Ogg stream held in memory. After the three header packets, samples
// go to the encoder in blocks of up to 1024 frames; finished blocks become packets, packets become
// pages, and writePage appends each page to bytes. A final write of zero frames tells the encoder
// to finish.
bool OggWriter::Encode(const std::vector<std::vector<float>>& channels, int sampleRate, float quality,
                       const std::string& title, std::string& bytes, std::string* error) {
    bytes.clear();
    if (channels.empty() || channels.size() > 2) {
        if (error) *error = "one or two channels";
        return false;
    }
    const size_t frames = channels[0].size();
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, static_cast<long>(channels.size()), sampleRate, quality) != 0) {
        // Only vi has been set up at this point, so it alone is released.
        vorbis_info_clear(&vi);
        if (error) *error = "the Vorbis encoder refuses these settings";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4C756D65);  // fixed serial: reproducible files

    auto writePage = [&](const ogg_page& page) {
        bytes.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        bytes.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces the headers out at once, so audio starts on a fresh page, as Vorbis in Ogg
    // requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) writePage(page);

    const size_t block = 1024;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024, 452 and then 0, which ends the stream.
        const size_t n = std::min(block, frames - pos);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t c = 0; c < channels.size(); ++c)
                std::memcpy(buffer[c], channels[c].data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        // One write may complete several blocks or none, so this drains whatever is ready.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Writes out what is still buffered if no end page has appeared, and guarantees that the
        // outer loop ends.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) writePage(page);
            eos = true;
        }
    }
    // Released in reverse order of setup; vd refers to vi, so vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

}  // namespace lf::soundgen
