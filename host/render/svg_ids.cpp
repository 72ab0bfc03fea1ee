// svg_ids.cpp: the renumbering of an SVG's ids as a state machine over its characters.
#include "host/render/svg_ids.h"

#include <iterator>

namespace drawview {

namespace {

// What may stand before an id, and what closes it.
struct Lead {
    const char *text;
    size_t size;
    char close;
};
constexpr Lead kLeads[] = {{"id=\"", 4, '"'}, {"href=\"#", 7, '"'}, {"url(#", 5, ')'}};

int LeadStartingWith(char c) {
    for (int i = 0; i < static_cast<int>(std::size(kLeads)); ++i) {
        if (kLeads[i].text[0] == c) {
            return i;
        }
    }
    return -1;
}

bool IdLetter(char c) { return c >= 'a' && c <= 'z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

constexpr size_t kHandOn = 1 << 16; // bytes gathered before they go on

} // namespace

void SvgIdStream::Step(char c) {
    if (inName_) {
        if (IdLetter(c) && letters_ == name_.size()) {
            name_ += c;
            ++letters_;
            return;
        }
        if (Digit(c) && letters_ > 0) {
            name_ += c;
            return;
        }
        const Lead &lead = kLeads[lead_];
        inName_ = false;
        lead_ = -1;
        if (name_.size() > letters_ && c == lead.close) {
            done_.append(lead.text, lead.size);
            Renamed();
            done_ += c;
            return;
        }
        // Not an id: the lead stands as it is, and what followed it is read again, since
        // another lead may begin inside it.
        done_.append(lead.text, lead.size);
        std::string again;
        again.swap(name_);
        again += c;
        for (char d : again) {
            Step(d);
        }
        return;
    }
    if (lead_ < 0) {
        lead_ = LeadStartingWith(c);
        if (lead_ < 0) {
            done_ += c;
        } else {
            matched_ = 1;
        }
        return;
    }
    const Lead &lead = kLeads[lead_];
    if (c == lead.text[matched_]) {
        if (++matched_ == lead.size) {
            inName_ = true;
            name_.clear();
            letters_ = 0;
        }
        return;
    }
    // A false start: its first character stands, the rest is read again.
    std::string again(lead.text + 1, matched_ - 1);
    again += c;
    done_ += lead.text[0];
    lead_ = -1;
    for (char d : again) {
        Step(d);
    }
}

void SvgIdStream::Renamed() {
    auto it = renamed_.find(name_);
    if (it == renamed_.end()) {
        const std::string prefix = name_.substr(0, letters_);
        it = renamed_.emplace(name_, prefix + std::to_string(++next_[prefix])).first;
    }
    done_ += it->second;
}

bool SvgIdStream::Flush() {
    if (!failed_ && !done_.empty() &&
        !out_.Write(reinterpret_cast<const uint8_t *>(done_.data()), done_.size())) {
        failed_ = true;
    }
    done_.clear();
    return !failed_;
}

bool SvgIdStream::Write(const uint8_t *data, size_t size) {
    const char *p = reinterpret_cast<const char *>(data);
    const char *end = p + size;
    while (p < end && !failed_) {
        // Plain text up to the next character that may begin a lead goes across at once.
        if (!inName_ && lead_ < 0) {
            const char *q = p;
            while (q < end && LeadStartingWith(*q) < 0) {
                ++q;
            }
            done_.append(p, static_cast<size_t>(q - p));
            p = q;
            if (p == end) {
                break;
            }
        }
        Step(*p++);
        if (done_.size() >= kHandOn) {
            Flush();
        }
    }
    return !failed_;
}

bool SvgIdStream::Finish() {
    // The document ends: an id cut off by its end is no id, and a lead not yet whole stands.
    if (inName_) {
        inName_ = false;
        done_.append(kLeads[lead_].text, kLeads[lead_].size);
        lead_ = -1;
        std::string again;
        again.swap(name_);
        for (char d : again) {
            Step(d);
        }
    }
    if (lead_ >= 0) {
        done_.append(kLeads[lead_].text, matched_);
        lead_ = -1;
    }
    return Flush();
}

void StableSvgIds(std::vector<uint8_t> &svg) {
    std::vector<uint8_t> out;
    out.reserve(svg.size());
    VectorSink sink(out);
    SvgIdStream ids(sink);
    ids.Write(svg.data(), svg.size());
    ids.Finish();
    svg.swap(out);
}

} // namespace drawview
