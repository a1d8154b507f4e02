#pragma once

#include <QByteArray>
#include <QVariant>

#include <mpv/client.h>

#include <deque>
#include <vector>

namespace VeVU {

// Builds an mpv_node tree from a QVariant; the node stays valid while the builder lives.
class MpvNodeBuilder
{
public:
    explicit MpvNodeBuilder(const QVariant &value) { build(m_root, value); }
    mpv_node *node() { return &m_root; }

private:
    void build(mpv_node &dst, const QVariant &value);
    char *keep(const QString &text);

    mpv_node m_root{};
    std::deque<QByteArray> m_strings;
    std::deque<std::vector<mpv_node>> m_nodes;
    std::deque<std::vector<char *>> m_keys;
    std::deque<mpv_node_list> m_lists;
};

QVariant variantFromNode(const mpv_node &node);

} // namespace VeVU
