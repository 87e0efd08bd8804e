/*
 * Builds the channel tree: one top-level node per channel group, and each channel of the standard
 * table and then the user table under the first group its category matches. Nodes carry a key, a
 * tag and an icon name in item data roles; keys are kept unique through m_keys, which clearNodes
 * empties together with the items. Icons are small pictures drawn in code and cached per key. fill
 * rebuilds the whole tree each time it is called.
 */
#include "channels/ChannelTree.h"

#include "channels/ChannelCatalogue.h"
#include "platform/SharedState.h"

#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace channels {

const QVector<ChannelGroup>& channelGroups() {
    // Built on the first call and shared; fill walks the groups in this order, so it is the order
    // of the top-level nodes and the first matching group wins.
    static const QVector<ChannelGroup> groups = {
        {QStringLiteral("Nasa"),
         QStringLiteral("Shuttle"),
         {QStringLiteral("Nasa")},
         {PreviewEntry},
         QStringLiteral("Shuttle"),
         QStringLiteral("Shuttle")},
        {QStringLiteral("Sky at Night"),
         QStringLiteral("Stars"),
         {QStringLiteral("Sky at Night")},
         {},
         QStringLiteral("Stars"),
         QStringLiteral("Shuttle")},
        {QStringLiteral("Radio"),
         QStringLiteral("Radio"),
         {QStringLiteral("Radio")},
         {},
         QStringLiteral("Radio"),
         QStringLiteral("Radio")},
        {QStringLiteral("Favourites"),
         QStringLiteral("Favorites"),
         {QStringLiteral("Favourites")},
         {},
         QStringLiteral("Favorites"),
         QStringLiteral("Favorites")},
    };
    return groups;
}

// Keys without a picture of their own in drawPicture, such as TV or User, get its plain grey box.
QStringList imageListKeys() {
    return {QStringLiteral("Folder"), QStringLiteral("Moon"),      QStringLiteral("Stars"),
            QStringLiteral("Radio"),  QStringLiteral("Shuttle"),   QStringLiteral("Nasa"),
            QStringLiteral("TV"),     QStringLiteral("Favorites"), QStringLiteral("Report1"),
            QStringLiteral("User"),   QStringLiteral("lt")};
}

namespace {

// Ten points alternating between outer and inner radius, 36 degrees apart and starting straight up
// at -90 degrees, give a five-pointed star.
QPolygonF starShape(QPointF centre, double outer, double inner) {
    QPolygonF poly;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? inner : outer;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        poly << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return poly;
}

QPixmap drawPicture(const QString& key) {
    // 16 by 16 on a transparent fill; Moon shares the star picture, and every key not named below
    // falls to the grey box.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("Shuttle")) {
        QPainterPath body;
        body.moveTo(8, 1);
        body.cubicTo(11, 4, 11, 9, 10, 12);
        body.lineTo(6, 12);
        body.cubicTo(5, 9, 5, 4, 8, 1);
        p.fillPath(body, QColor(235, 235, 245));
        p.setPen(QColor(60, 60, 90));
        p.drawPath(body);
        p.setBrush(QColor(200, 40, 40));
        p.drawPolygon(QPolygonF{{6, 9}, {3, 13}, {6, 12}});
        p.drawPolygon(QPolygonF{{10, 9}, {13, 13}, {10, 12}});
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 160, 0));
        p.drawEllipse(QRectF(6.5, 12, 3, 3.5));
    } else if (key == QLatin1String("Stars") || key == QLatin1String("Moon")) {
        p.setBrush(QColor(10, 20, 70));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        p.setBrush(QColor(255, 255, 190));
        p.drawPolygon(starShape({5, 5}, 3.5, 1.4));
        p.drawPolygon(starShape({11, 10}, 3, 1.2));
        p.drawEllipse(QPointF(4, 12), 0.9, 0.9);
    } else if (key == QLatin1String("Radio")) {
        p.setPen(QColor(40, 40, 40));
        p.setBrush(QColor(150, 90, 40));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 9), 2, 2);
        p.drawLine(QPointF(4, 5.5), QPointF(12, 1));
        p.setBrush(QColor(230, 220, 190));
        p.drawEllipse(QPointF(6, 10), 2.5, 2.5);
        p.drawRect(QRectF(10, 8, 3, 4));
    } else if (key == QLatin1String("Favorites")) {
        p.setPen(QColor(150, 100, 0));
        p.setBrush(QColor(255, 210, 40));
        p.drawPolygon(starShape({8, 8.5}, 7.5, 3));
    } else {
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(1.5, 3.5, 13, 10));
    }
    return pm;
}

} // namespace

QIcon imageListIcon(const QString& key) {
    // Each key is drawn once, on its first request; later calls return the cached icon.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QIcon(drawPicture(key)));
    return *it;
}

ChannelTree::ChannelTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("TreeView1"));
    setAccessibleName(tr("Channels"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    // Labels never change: every edit is refused before it starts.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Matches the key stored on each top-level node, which is the group name unless that name was
// already taken.
QTreeWidgetItem* ChannelTree::groupNode(const QString& group) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->data(0, NodeKeyRole).toString() == group)
            return item;
    }
    return nullptr;
}

// Searches only two levels, each group before its children, and returns the first match.
QTreeWidgetItem* ChannelTree::nodeByKey(const QString& key) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = topLevelItem(i);
        if (group->data(0, NodeKeyRole).toString() == key)
            return group;
        for (int j = 0; j < group->childCount(); ++j) {
            if (group->child(j)->data(0, NodeKeyRole).toString() == key)
                return group->child(j);
        }
    }
    return nullptr;
}

void ChannelTree::clearNodes() {
    clear();
    // Keys go with the items, so a refill does not give every node a numbered key.
    m_keys.clear();
}

QString ChannelTree::uniqueKey(const QString& key) const {
    // Two channels of one group with one name would share a key; the later one gets a
    // numbered key so both stay in the tree.
    QString candidate = key;
    // E.g. group Radio and channel Jazz give RadioJazz; when that is taken, RadioJazz #2, then
    // RadioJazz #3.
    for (int n = 2; m_keys.contains(candidate); ++n)
        candidate = key + QStringLiteral(" #%1").arg(n);
    return candidate;
}

static QTreeWidgetItem* makeNode(const QString& key, const QString& text, const QString& tag,
                                 const QString& icon) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    // Key for lookups, tag and icon name are kept on the item; the flags leave it enabled and
    // selectable but not editable or checkable.
    item->setData(0, NodeKeyRole, key);
    item->setData(0, NodeTagRole, tag);
    item->setData(0, NodeIconRole, icon);
    item->setIcon(0, imageListIcon(icon));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QTreeWidgetItem* ChannelTree::AddUser(const QString& group, const QString& icon) {
    // The shown text and tag stay the plain group name even when the key gets a number.
    const QString key = uniqueKey(group);
    QTreeWidgetItem* item = makeNode(key, group, group, icon);
    addTopLevelItem(item);
    m_keys.insert(key);
    return item;
}

QTreeWidgetItem* ChannelTree::AddFiles(const QString& group, const QString& name,
                                       const QString& icon) {
    // Returns null and adds nothing when no group node has this key.
    QTreeWidgetItem* parent = groupNode(group);
    if (!parent)
        return nullptr;
    // Group and channel name are joined without a separator to form the key.
    const QString key = uniqueKey(group + name);
    QTreeWidgetItem* item = makeNode(key, name, name, icon);
    parent->addChild(item);
    m_keys.insert(key);
    return item;
}

void ChannelTree::fill(const SharedState& state) {
    clearNodes();
    const auto& groups = channelGroups();
    for (const ChannelGroup& g : groups)
        AddUser(g.name, g.icon); // children stay in insertion order: the tree never sorts

    const auto addTable = [&](const QVector<ChannelRecord>& table, int count, bool standard) {
        for (int i = 1; i <= count && i < table.size(); ++i) {
            const ChannelRecord& r = table.at(i);
            // A channel whose category no group lists is left out of the tree; standard channels
            // also match a group's standard-only categories, and the table picks the icon.
            for (const ChannelGroup& g : groups) {
                const bool match = g.categories.contains(r.Category) ||
                                   (standard && g.standardOnly.contains(r.Category));
                if (match) {
                    AddFiles(g.name, r.Name, standard ? g.standardChannelIcon : g.userChannelIcon);
                    break;
                }
            }
        }
    };
    addTable(state.StandardChannels, state.StandardChannelCount, true);
    addTable(state.UserChannels, state.UserChannelCount, false);

    // The first group is made current and left collapsed; with no groups there is nothing to
    // select.
    if (QTreeWidgetItem* first = topLevelItem(0)) {
        setCurrentItem(first);
        first->setExpanded(false);
    }
}

} // namespace channels
