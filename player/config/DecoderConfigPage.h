#pragma once

#include "ConfigPageBase.h"

#include <QList>
#include <QStringList>
#include <QVariantHash>
#include <QVector>
#include <VeVU/VideoDecoder.h>

class QToolButton;
class QVBoxLayout;
class QWidget;

// Decoder names as the registry spells them, for the given ids in order.
QStringList idsToNames(const QVector<VeVU::VideoDecoderId> &ids);
// Registry ids for the given names in order; empty and unknown names are dropped, repeats kept.
QVector<VeVU::VideoDecoderId> idsFromNames(const QStringList &names);

// Chooses the video decoders the player may use, their priority order and their options. The
// enabled and display orders are shared by every instance, so the settings tab and the menu copy
// show the same state after the stored priority list changes.
class DecoderConfigPage : public ConfigPageBase
{
    Q_OBJECT

public:
    class DecoderItemWidget;

    explicit DecoderConfigPage(QWidget *parent = nullptr);

    QString name() const override;
    void applyFromUi() override;

    // Decoder name to the edited options of that decoder, for every row, checked or not.
    QVariantHash videoDecoderOptions() const;
    QVariantHash audioDecoderOptions() const;
    // The rows in display order.
    QList<DecoderItemWidget *> decoderItems() const;

public Q_SLOTS:
    void applyToUi() override;
    void videoDecoderEnableChanged();
    void priorityUp();
    void priorityDown();
    void onDecSelected(DecoderItemWidget *item);
    void updateDecodersUi();
    void onConfigChanged();

private:
    void addDecoderRow(VeVU::VideoDecoderId id, bool enabled);
    QStringList checkedNames() const;
    // Swaps the selected row with its neighbour at offset -1 or +1.
    void moveSelected(int offset);
    void moveRow(int from, int to);
    // The stored options of a decoder set on its object, so that its editor shows them.
    void applyStoredOptions(VeVU::VideoDecoder *decoder);
    void loadStoredOptions();
    void onOptionsEdited();
    void onStoredOptionsChanged();

    QList<DecoderItemWidget *> m_items;
    DecoderItemWidget *m_selected = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    bool m_storingOptions = false;
};
