#include "framework/http/unread_body.h"

#include <algorithm>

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

void UnreadBody::clear() {
    pieces_.clear();
    front_taken_ = 0;
    size_ = 0;
}

}  // namespace norvanta::framework
