#include "framework/http/unread_body.h"

#include <algorithm>
#include <cstring>

namespace norvanta::framework {

void UnreadBody::append(QByteArray data) {
    if (data.isEmpty()) return;
    size_ += std::size_t(data.size());
    pieces_.push_back(std::move(data));
}

QByteArray UnreadBody::take(qsizetype limit) {
    limit = std::max<qsizetype>(limit, 1);
    QByteArray out;
    while (!pieces_.empty() && out.size() < limit) {
        QByteArray& front = pieces_.front();
        const qsizetype left = front.size() - front_taken_;
        const qsizetype part = std::min(left, limit - out.size());
        if (part < left) {
            // A part of the front piece; the piece stays until its last byte is taken.
            out.append(front.constData() + front_taken_, part);
            front_taken_ += part;
            break;
        }
        if (out.isEmpty() && front_taken_ == 0) out = std::move(front);
        else out.append(front.constData() + front_taken_, part);
        pieces_.pop_front();
        front_taken_ = 0;
    }
    size_ -= std::size_t(out.size());
    return out;
}

std::size_t UnreadBody::take_into(char* out, std::size_t limit) {
    std::size_t copied = 0;
    while (!pieces_.empty() && copied < limit) {
        const QByteArray& front = pieces_.front();
        const std::size_t left = std::size_t(front.size() - front_taken_);
        const std::size_t part = std::min(left, limit - copied);
        std::memcpy(out + copied, front.constData() + front_taken_, part);
        copied += part;
        if (part < left) {
            front_taken_ += qsizetype(part);
            break;
        }
        pieces_.pop_front();
        front_taken_ = 0;
    }
    size_ -= copied;
    return copied;
}

void UnreadBody::clear() {
    pieces_.clear();
    front_taken_ = 0;
    size_ = 0;
}

}  // namespace norvanta::framework
