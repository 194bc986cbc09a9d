#pragma once

// Splits a fuzz input into parts the way libFuzzer's FuzzedDataProvider
// does, so the committed inputs mean the same under libFuzzer and under the
// replay driver: a string ends at a lone backslash, and two backslashes
// stand for one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InputParts {
public:
    InputParts(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    // At most maxLength characters, up to the next lone backslash.
    std::string consumeRandomLengthString(size_t maxLength)
    {
        std::string result;
        for (size_t i = 0; i < maxLength && size_ > 0; ++i) {
            char next = char(data_[0]);
            advance(1);
            if (next == '\\' && size_ > 0) {
                next = char(data_[0]);
                advance(1);
                if (next != '\\')
                    break;
            }
            result += next;
        }
        return result;
    }

    std::vector<uint8_t> consumeRemainingBytes()
    {
        std::vector<uint8_t> rest(data_, data_ + size_);
        advance(size_);
        return rest;
    }

private:
    void advance(size_t count)
    {
        data_ += count;
        size_ -= count;
    }

    const uint8_t *data_;
    size_t size_;
};
