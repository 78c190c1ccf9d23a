// An answer's bytes the page has not read yet, in the pieces they came in, handed out in reads of
// a bounded size.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <deque>

namespace norvanta::framework {

class UnreadBody {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void append(QByteArray data);
    // The front bytes, at most `limit` of them (at least one byte while any are left): pieces are
    // joined up to the limit, and a piece larger than what is left of it is split, however large
    // the network layer's pieces come (a busy program takes the socket's bytes in large ones).
    QByteArray take(qsizetype limit);
    // Copies the front bytes to `out`, at most `limit` of them, and lets them go; how many it copied.
    std::size_t take_into(char* out, std::size_t limit);
    void clear();

private:
    std::deque<QByteArray> pieces_;
    qsizetype front_taken_ = 0;  // bytes of the front piece already taken
    std::size_t size_ = 0;
};

}  // namespace norvanta::framework
