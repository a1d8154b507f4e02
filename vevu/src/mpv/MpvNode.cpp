/*
 * Converts between QVariant and libmpv's node trees in both directions. The builder walks a
 * QVariant recursively and keeps every string, child array, key array and list header in its
 * deques, while the nodes hold bare pointers into them. The way back copies everything, so its
 * result does not depend on the engine's memory.
 */
#include "MpvNode.h"

#include <QStringList>

namespace VeVU {

char *MpvNodeBuilder::keep(const QString &text)
{
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay good while the tree is built.
    m_strings.push_back(text.toUtf8());
    return m_strings.back().data();
}

void MpvNodeBuilder::build(mpv_node &dst, const QVariant &value)
{
    switch (static_cast<int>(value.type())) {
    case QMetaType::Bool:
        dst.format = MPV_FORMAT_FLAG;
        dst.u.flag = value.toBool() ? 1 : 0;
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        dst.format = MPV_FORMAT_INT64;
        dst.u.int64 = value.toLongLong();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        dst.format = MPV_FORMAT_DOUBLE;
        dst.u.double_ = value.toDouble();
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList items = value.toList();
        // Sized in full before its address is taken: the children are filled in place and the
        // array never grows.
        m_nodes.emplace_back(static_cast<size_t>(items.size()));
        std::vector<mpv_node> &children = m_nodes.back();
        m_lists.push_back(mpv_node_list{static_cast<int>(items.size()), children.data(), nullptr});
        dst.format = MPV_FORMAT_NODE_ARRAY;
        dst.u.list = &m_lists.back(); // taken before the children add lists of their own
        for (int i = 0; i < items.size(); ++i)
            build(children[static_cast<size_t>(i)], items.at(i));
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        m_nodes.emplace_back(static_cast<size_t>(map.size()));
        m_keys.emplace_back();
        std::vector<mpv_node> &children = m_nodes.back();
        std::vector<char *> &keys = m_keys.back();
        size_t i = 0;
        for (auto it = map.cbegin(); it != map.cend(); ++it, ++i) {
            // Nested maps append to m_keys meanwhile, but this reference still names the same
            // vector, since the deque leaves its elements in place.
            keys.push_back(keep(it.key()));
            build(children[i], it.value());
        }
        // The key array is complete only now. Its address taken before the loop could have gone
        // stale as the vector grew.
        m_lists.push_back(
            mpv_node_list{static_cast<int>(map.size()), children.data(), keys.data()});
        dst.format = MPV_FORMAT_NODE_MAP;
        dst.u.list = &m_lists.back();
        return;
    }
    default:
        // An invalid variant becomes "no value"; any other type not handled above is sent as its
        // text.
        if (!value.isValid()) {
            dst.format = MPV_FORMAT_NONE;
            return;
        }
        dst.format = MPV_FORMAT_STRING;
        dst.u.string = keep(value.toString());
        return;
    }
}

QVariant variantFromNode(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        // MpvSession recognises a video track number by this exact variant type.
        return static_cast<qlonglong>(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(variantFromNode(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        // The result is sorted by key, so the engine's own order of the entries is lost.
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]),
                       variantFromNode(node.u.list->values[i]));
        return map;
    }
    case MPV_FORMAT_BYTE_ARRAY:
        return QByteArray(static_cast<const char *>(node.u.ba->data),
                          static_cast<int>(node.u.ba->size));
    default:
        return {};
    }
}

} // namespace VeVU
