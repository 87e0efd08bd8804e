#pragma once

#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVector>

struct SharedState;

namespace channels {

// Item data of the tree's nodes.
enum ChannelTreeRole {
    NodeKeyRole = Qt::UserRole, // group name, or group name + channel name
    NodeTagRole,                // group name, or channel name
    NodeIconRole                // key of the node's picture in the image list
};

// A group of the tree and the categories filed under it.
struct ChannelGroup {
    QString name;
    QString icon;
    QStringList categories;   // for standard and user records
    QStringList standardOnly; // for standard records only
    QString standardChannelIcon;
    QString userChannelIcon;
};

const QVector<ChannelGroup>& channelGroups();

// The keyed pictures of the image list, in its order.
QStringList imageListKeys();
QIcon imageListIcon(const QString& key);

// `TreeView1`: channels grouped by category. Labels cannot be edited.
class ChannelTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ChannelTree(QWidget* parent = nullptr);

    // Replaces every node with the groups and the channels of both tables.
    void fill(const SharedState& state);

    QTreeWidgetItem* AddUser(const QString& group, const QString& icon);
    QTreeWidgetItem* AddFiles(const QString& group, const QString& name, const QString& icon);

    QTreeWidgetItem* groupNode(const QString& group) const;
    QTreeWidgetItem* nodeByKey(const QString& key) const;
    void clearNodes();

private:
    QString uniqueKey(const QString& key) const;
    QSet<QString> m_keys;
};

} // namespace channels
