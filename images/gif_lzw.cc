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
    explicit CodeReader(const SubBlockSource &source) : source_(source) {}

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

} // namespace

void DecodeLzwRuns(int c, const SubBlockSource &source, const RunSink &sink)
{
    if (c < 0 || c > 12) {
	return;
    }
    /* Each table entry knows its string's length, so strings are written forwards. */
    uint16_t prefix[MAX_CODES] = {};
    unsigned char suffix[MAX_CODES] = {};
    uint16_t length[MAX_CODES] = {};
    unsigned char run[MAX_CODES + 1];
    for (int i = 0; i < (1 << c) && i < MAX_CODES; i++) {
	suffix[i] = static_cast<unsigned char>(i);
	length[i] = 1;
    }
    const int clearCode = 1 << c;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    int nextFree = firstFree;
    int codeWidth = c + 1;
    int oldCode = -1;
    int firstChar = 0;
    CodeReader reader(source);

    for (;;) {
	int code = reader.Next(codeWidth);
	if (code < 0 || code > nextFree || code == endCode) {
	    return;
	}
	if (code == clearCode) {
	    codeWidth = c + 1;
	    nextFree = firstFree;
	    oldCode = -1;
	    continue;
	}
	if (oldCode < 0) {
	    if (code >= clearCode) {
		return;		/* no string defined yet for this code */
	    }
	    oldCode = firstChar = code;
	    run[0] = suffix[code];
	    if (!sink(run, 1)) {
		return;
	    }
	    continue;
	}
	int inCode = code;
	int count = 0;
	if (code == nextFree) {
	    if (nextFree > MAX_CODES - 1) {
		return;
	    }
	    /* The string of the old code followed by its own first index. */
	    code = oldCode;
	    count = length[code] + 1;
	    run[count - 1] = static_cast<unsigned char>(firstChar);
	} else {
	    count = length[code];
	}
	for (int at = length[code] - 1; code > clearCode; at--) {
	    run[at] = suffix[code];
	    code = prefix[code];
	}
	firstChar = suffix[code];
	run[0] = static_cast<unsigned char>(firstChar);
	if (nextFree <= MAX_CODES - 1) {
	    prefix[nextFree] = static_cast<uint16_t>(oldCode);
	    suffix[nextFree] = static_cast<unsigned char>(firstChar);
	    length[nextFree] = static_cast<uint16_t>(length[oldCode] + 1);
	    nextFree++;
	}
	oldCode = inCode;
	if (nextFree >= (1 << codeWidth) && nextFree < MAX_CODES) {
	    codeWidth++;
	}
	if (!sink(run, count)) {
	    return;
	}
    }
}

namespace {

inline void PutColor(unsigned char *out, int64_t at, const uint32_t colors[256], unsigned index)
{
    std::memcpy(out + at * 4, &colors[index], 4);
}

} // namespace

int64_t DecodeLzwPixels(int c, const SubBlockSource &source, const uint32_t colors[256],
	unsigned char *out, int64_t count)
{
    if (c < 0 || c > 12) {
	return 0;
    }
    uint16_t prefix[MAX_CODES] = {};
    unsigned char suffix[MAX_CODES] = {};
    uint16_t length[MAX_CODES] = {};
    for (int i = 0; i < (1 << c) && i < MAX_CODES; i++) {
	suffix[i] = static_cast<unsigned char>(i);
	length[i] = 1;
    }
    const int clearCode = 1 << c;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    int nextFree = firstFree;
    int codeWidth = c + 1;
    int oldCode = -1;
    unsigned firstChar = 0;
    int64_t done = 0;
    CodeReader reader(source);

    while (done < count) {
	int code = reader.Next(codeWidth);
	if (code < 0 || code > nextFree || code == endCode) {
	    break;
	}
	if (code == clearCode) {
	    codeWidth = c + 1;
	    nextFree = firstFree;
	    oldCode = -1;
	    continue;
	}
	if (oldCode < 0) {
	    if (code >= clearCode) {
		break;		/* no string defined yet for this code */
	    }
	    oldCode = code;
	    firstChar = suffix[code];
	    PutColor(out, done++, colors, firstChar);
	    continue;
	}
	int inCode = code;
	int64_t last = done + length[code] - 1;	/* where the string's last index goes */
	if (code == nextFree) {
	    if (nextFree > MAX_CODES - 1) {
		break;
	    }
	    /* The string of the old code followed by its own first index. */
	    code = oldCode;
	    last = done + length[code];
	    if (last < count) {
		PutColor(out, last, colors, firstChar);
	    }
	    last--;
	}
	int64_t end = last + (inCode == code ? 1 : 2);
	/* Indices past the last pixel are walked over, not written. */
	int64_t at = last;
	for (; code > clearCode && at >= count; at--) {
	    code = prefix[code];
	}
	for (; code > clearCode; at--) {
	    PutColor(out, at, colors, suffix[code]);
	    code = prefix[code];
	}
	firstChar = suffix[code];
	if (at < count) {
	    PutColor(out, at, colors, firstChar);
	}
	done = std::min(end, count);
	if (nextFree <= MAX_CODES - 1) {
	    prefix[nextFree] = static_cast<uint16_t>(oldCode);
	    suffix[nextFree] = static_cast<unsigned char>(firstChar);
	    length[nextFree] = static_cast<uint16_t>(length[oldCode] + 1);
	    nextFree++;
	}
	oldCode = inCode;
	if (nextFree >= (1 << codeWidth) && nextFree < MAX_CODES) {
	    codeWidth++;
	}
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
