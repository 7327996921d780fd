/*
 * gif_lzw.h --
 *
 *	The variable-width LZW coder of GIF image data: a decoder that pulls
 *	codes from a bit reader and a compressor that pushes codes into
 *	254-byte packets. Both are independent of where the bytes come from.
 */

#ifndef ZQ_IMAGES_GIF_LZW_H
#define ZQ_IMAGES_GIF_LZW_H

#include <cstdint>
#include <functional>
#include <vector>

namespace zqgif {

/*
 * Supplies the next data sub-block: its length (1-255) with the bytes in
 * the buffer, or 0 when there is no further sub-block.
 */
using SubBlockSource = std::function<int(unsigned char *buffer)>;

/* Receives each decoded colour index in order; false stops decoding. */
using IndexSink = std::function<bool(unsigned char index)>;

/* Receives the colour indices of one code's string, in order; false stops decoding. */
using RunSink = std::function<bool(const unsigned char *indices, int count)>;

/*
 * Decodes LZW codes with the given minimum code size (at most 12) until the
 * end code, a code beyond the table, the end of the sub-blocks, or the sink
 * says stop. Corrupt data is not an error: decoding just stops. Each code's
 * whole string goes to the sink at once.
 */
void DecodeLzwRuns(int minCodeSize, const SubBlockSource &source, const RunSink &sink);

/*
 * The same, writing each index's 4-byte colour from colors straight into
 * out (pixels laid end to end, RGBA bytes) by walking the string table
 * backwards from each string's last index: no string is assembled first.
 * Stops after count pixels. Returns the pixels written.
 */
int64_t DecodeLzwPixels(int minCodeSize, const SubBlockSource &source, const uint32_t colors[256],
	unsigned char *out, int64_t count);

/* The same, one index at a time. */
void DecodeLzw(int minCodeSize, const SubBlockSource &source, const IndexSink &sink);

/* Receives the bytes of one finished packet (count byte included). */
using PacketSink = std::function<void(const unsigned char *bytes, int length)>;

/*
 * LZW compressor with a 5003-slot hashed string table, cleared wholesale
 * once the 4096 codes are used up. Output goes out as data sub-blocks of
 * 254 bytes (the last shorter); the zero terminator is the caller's.
 */
class LzwCompressor {
public:
    LzwCompressor(int initialBits, PacketSink sink);
    /* Compresses a stream of colour indices, given one at a time. */
    void Add(int index);
    /* Flushes the pending string, the end code and the last packet. */
    void Finish();

private:
    static constexpr int HASH_SIZE = 5003;
    void Output(int code);
    void ClearTable();
    void FlushPacket();

    PacketSink sink_;
    int initialBits_;
    int codeBits_;
    int64_t maxCode_;
    int clearCode_;
    int endCode_;
    int nextCode_;
    bool clearPending_ = false;
    bool started_ = false;
    int ent_ = 0;
    std::vector<int32_t> hashKeys_;
    std::vector<int32_t> hashCodes_;
    uint64_t bitAccumulator_ = 0;
    int accumulatedBits_ = 0;
    unsigned char packet_[255];
    int packetLength_ = 0;
};

} // namespace zqgif

#endif
