/*
 * gif_lzw.cc --
 *
 *	LZW decoding and compression of GIF image data.
 */

#include "gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace zqgif {

namespace {

constexpr int MAX_CODES = 4096;

/* Pulls codes of a growing width out of the sub-blocks, lowest bit first. */
class CodeReader {
public:
    explicit CodeReader(const SubBlockSource &source)
	: source_(source) {}

    /* The next code, or -1 when the data has ended. */
    int Next(int width)
    {
	while (bitCount_ < width) {
	    if (dataEnded_) {
		return -1;
	    }
	    if (bytesLeft_ == 0) {
		bytesLeft_ = source_(block_);
		readPosition_ = block_;
		if (bytesLeft_ <= 0) {
		    bytesLeft_ = 0;
		    dataEnded_ = true;
		    if (bitCount_ == 0) {
			return -1;
		    }
		    break;
		}
	    }
	    bitBuffer_ |= static_cast<uint32_t>(*readPosition_++) << bitCount_;
	    bitCount_ += 8;
	    bytesLeft_--;
	}
	int code = static_cast<int>(bitBuffer_ & ((1u << width) - 1));
	if (bitCount_ >= width) {
	    bitBuffer_ >>= width;
	    bitCount_ -= width;
	} else {
	    bitBuffer_ = 0;
	    bitCount_ = 0;
	}
	return code;
    }

private:
    const SubBlockSource &source_;
    unsigned char block_[256];
    unsigned char *readPosition_ = block_;
    int bytesLeft_ = 0;
    bool dataEnded_ = false;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

/*
 * The string table of a decoder and its code width: NextCode gives the
 * codes to decode with clear codes handled, Add makes the entry of each
 * new string. Each entry knows its string's length, so a string is
 * written from its last index back to its first.
 */
class LzwTable {
public:
    explicit LzwTable(int c)
	: clearCode(1 << c), minCodeSize_(c), nextFree_(clearCode + 2), codeWidth_(c + 1)
    {
	for (int i = 0; i < clearCode && i < MAX_CODES; i++) {
	    suffix[i] = static_cast<unsigned char>(i);
	    length[i] = 1;
	}
    }

    /*
     * The next code to decode, or -1 when decoding stops: the data ended,
     * the end code, or a code the table cannot have (beyond the next free
     * entry, a string code before any string, a full table).
     */
    int NextCode(CodeReader &reader)
    {
	for (;;) {
	    int code = reader.Next(codeWidth_);
	    if (code < 0 || code > nextFree_ || code == clearCode + 1) {
		return -1;
	    }
	    if (code != clearCode) {
		bool undefined = oldCode < 0 && code >= clearCode;
		bool full = code == nextFree_ && nextFree_ > MAX_CODES - 1;
		return undefined || full ? -1 : code;
	    }
	    codeWidth_ = minCodeSize_ + 1;
	    nextFree_ = clearCode + 2;
	    oldCode = -1;
	}
    }

    /* Whether the code is the entry about to be made: the old string and its first index. */
    bool IsNext(int code) const { return code == nextFree_; }

    /* Makes the entry old string + firstChar and takes code as the old one. */
    void Add(int code, unsigned firstChar)
    {
	if (nextFree_ <= MAX_CODES - 1) {
	    prefix[nextFree_] = static_cast<uint16_t>(oldCode);
	    suffix[nextFree_] = static_cast<unsigned char>(firstChar);
	    length[nextFree_] = static_cast<uint16_t>(length[oldCode] + 1);
	    nextFree_++;
	}
	oldCode = code;
	if (nextFree_ >= (1 << codeWidth_) && nextFree_ < MAX_CODES) {
	    codeWidth_++;
	}
    }

    const int clearCode;
    uint16_t prefix[MAX_CODES] = {};
    unsigned char suffix[MAX_CODES] = {};
    uint16_t length[MAX_CODES] = {};
    int oldCode = -1; /* the code before, -1 after a clear */

private:
    int minCodeSize_, nextFree_, codeWidth_;
};

inline void PutColor(unsigned char *out, int64_t at, const uint32_t colors[256], unsigned index)
{
    std::memcpy(out + at * 4, &colors[index], 4);
}

} // namespace

void DecodeLzwRuns(int c, const SubBlockSource &source, const RunSink &sink)
{
    if (c < 0 || c > 12) {
	return;
    }
    LzwTable t(c);
    unsigned char run[MAX_CODES + 1];
    unsigned firstChar = 0;
    CodeReader reader(source);
    for (;;) {
	int code = t.NextCode(reader);
	if (code < 0) {
	    return;
	}
	if (t.oldCode < 0) {
	    t.oldCode = code;
	    firstChar = t.suffix[code];
	    run[0] = static_cast<unsigned char>(firstChar);
	    if (!sink(run, 1)) {
		return;
	    }
	    continue;
	}
	int inCode = code;
	int count = t.length[code];
	if (t.IsNext(code)) {
	    code = t.oldCode;
	    count = t.length[code] + 1;
	    run[count - 1] = static_cast<unsigned char>(firstChar);
	}
	for (int at = t.length[code] - 1; code > t.clearCode; at--) {
	    run[at] = t.suffix[code];
	    code = t.prefix[code];
	}
	firstChar = t.suffix[code];
	run[0] = static_cast<unsigned char>(firstChar);
	t.Add(inCode, firstChar);
	if (!sink(run, count)) {
	    return;
	}
    }
}

int64_t DecodeLzwPixels(int c, const SubBlockSource &source, const uint32_t colors[256],
	unsigned char *out, int64_t count)
{
    if (c < 0 || c > 12) {
	return 0;
    }
    LzwTable t(c);
    unsigned firstChar = 0;
    int64_t done = 0;
    CodeReader reader(source);
    while (done < count) {
	int code = t.NextCode(reader);
	if (code < 0) {
	    break;
	}
	if (t.oldCode < 0) {
	    t.oldCode = code;
	    firstChar = t.suffix[code];
	    PutColor(out, done++, colors, firstChar);
	    continue;
	}
	int inCode = code;
	int64_t last = done + t.length[code] - 1; /* where the string's last index goes */
	if (t.IsNext(code)) {
	    /* The string of the old code followed by its own first index. */
	    code = t.oldCode;
	    last = done + t.length[code];
	    if (last < count) {
		PutColor(out, last, colors, firstChar);
	    }
	    last--;
	}
	int64_t end = last + (inCode == code ? 1 : 2);
	/* Indices past the last pixel are walked over, not written. */
	int64_t at = last;
	for (; code > t.clearCode && at >= count; at--) {
	    code = t.prefix[code];
	}
	for (; code > t.clearCode; at--) {
	    PutColor(out, at, colors, t.suffix[code]);
	    code = t.prefix[code];
	}
	firstChar = t.suffix[code];
	if (at < count) {
	    PutColor(out, at, colors, firstChar);
	}
	done = std::min(end, count);
	t.Add(inCode, firstChar);
    }
    return done;
}

void DecodeLzw(int c, const SubBlockSource &source, const IndexSink &sink)
{
    DecodeLzwRuns(c, source, [&sink](const unsigned char *indices, int count) {
	for (int i = 0; i < count; i++) {
	    if (!sink(indices[i])) {
		return false;
	    }
	}
	return true;
    });
}

LzwCompressor::LzwCompressor(int initialBits, PacketSink sink)
    : sink_(std::move(sink)), initialBits_(initialBits), codeBits_(initialBits),
      maxCode_((int64_t{1} << initialBits) - 1), clearCode_(1 << (initialBits - 1)),
      endCode_(clearCode_ + 1), nextCode_(clearCode_ + 2),
      hashKeys_(HASH_SIZE, -1), hashCodes_(HASH_SIZE, 0)
{
}

void LzwCompressor::ClearTable()
{
    std::fill(hashKeys_.begin(), hashKeys_.end(), -1);
    nextCode_ = clearCode_ + 2;
    clearPending_ = true;
    Output(clearCode_);
}

void LzwCompressor::Add(int c)
{
    if (!started_) {
	started_ = true;
	ent_ = c;
	Output(clearCode_);
	return;
    }
    int32_t key = (c << 12) + ent_;
    int slot = (c << 4) ^ ent_;
    if (hashKeys_[slot] == key) {
	ent_ = hashCodes_[slot];
	return;
    }
    if (hashKeys_[slot] >= 0) {
	int step = slot == 0 ? 1 : HASH_SIZE - slot;
	do {
	    slot -= step;
	    if (slot < 0) {
		slot += HASH_SIZE;
	    }
	    if (hashKeys_[slot] == key) {
		ent_ = hashCodes_[slot];
		return;
	    }
	} while (hashKeys_[slot] > 0);
    }
    Output(ent_);
    ent_ = c;
    if (nextCode_ < MAX_CODES) {
	hashCodes_[slot] = nextCode_++;
	hashKeys_[slot] = key;
    } else {
	ClearTable();
    }
}

void LzwCompressor::Finish()
{
    if (!started_) {
	Output(clearCode_);
    } else {
	Output(ent_);
    }
    Output(endCode_);
}

void LzwCompressor::FlushPacket()
{
    if (packetLength_ == 0) {
	return;
    }
    unsigned char out[256];
    out[0] = static_cast<unsigned char>(packetLength_);
    std::copy(packet_, packet_ + packetLength_, out + 1);
    sink_(out, packetLength_ + 1);
    packetLength_ = 0;
}

void LzwCompressor::Output(int code)
{
    bitAccumulator_ &= (uint64_t{1} << accumulatedBits_) - 1;
    bitAccumulator_ |= static_cast<uint64_t>(code) << accumulatedBits_;
    accumulatedBits_ += codeBits_;
    while (accumulatedBits_ >= 8) {
	packet_[packetLength_++] = static_cast<unsigned char>(bitAccumulator_ & 0xff);
	bitAccumulator_ >>= 8;
	accumulatedBits_ -= 8;
	if (packetLength_ >= 254) {
	    FlushPacket();
	}
    }
    if (nextCode_ > maxCode_ || clearPending_) {
	if (clearPending_) {
	    codeBits_ = initialBits_;
	    clearPending_ = false;
	} else {
	    codeBits_++;
	}
	maxCode_ = codeBits_ == 12 ? MAX_CODES : (int64_t{1} << codeBits_) - 1;
    }
    if (code == endCode_) {
	while (accumulatedBits_ > 0) {
	    packet_[packetLength_++] = static_cast<unsigned char>(bitAccumulator_ & 0xff);
	    bitAccumulator_ >>= 8;
	    accumulatedBits_ = std::max(0, accumulatedBits_ - 8);
	    if (packetLength_ >= 254) {
		FlushPacket();
	    }
	}
	FlushPacket();
    }
}

} // namespace zqgif
