/*
 * Keeps one row per registered decoder and turns the rows' order and check marks into the stored
 * priority list. Edits travel from a row's signals to the Config, at once when apply-on-change is
 * on and otherwise through applyFromUi(); the Config's change signals then bring every open page
 * up to date. The enabled and display orders are static and shared by the pages, while rows,
 * selection and editors belong to one page. Row order in m_items and in the layout must stay
 * equal, which is why rows move through moveRow().
 */
#include "DecoderConfigPage.h"

#include "Config.h"
#include "DecoderItemWidget.h"
#include "PropertyEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopedPointer>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

using VeVU::VideoDecoder;
using VeVU::VideoDecoderId;

namespace {

// One copy for the whole program: the settings tab and the menu copy act on the same order.
QVector<VideoDecoderId> s_enabledIds;
// The order of all rows, enabled or not. It stays empty until applyToUi(), a stored move or a
// configuration change fills it.
QVector<VideoDecoderId> s_displayIds;

// The configured decoders first, each once and in priority order, then every other registered one.
QVector<VideoDecoderId> configuredOrder(const QVector<VideoDecoderId> &configured)
{
    // With B, A configured and A, B, C registered, the joined list is B, A, A, B, C and the result
    // B, A, C.
    QVector<VideoDecoderId> order;
    for (VideoDecoderId id : configured + VideoDecoder::registered()) {
        if (!order.contains(id))
            order.append(id);
    }
    return order;
}

} // namespace

QStringList idsToNames(const QVector<VideoDecoderId> &ids)
{
    QStringList names;
    for (VideoDecoderId id : ids)
        names.append(QString::fromLatin1(VideoDecoder::name(id)));
    return names;
}

QVector<VideoDecoderId> idsFromNames(const QStringList &names)
{
    QVector<VideoDecoderId> ids;
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        // "HW" (the default "HW FFmpeg") stands for every hardware decoder of the platform, in
        // registration order, where it is written.
        if (name.compare(QLatin1String("HW"), Qt::CaseInsensitive) == 0) {
            // A decoder named anywhere in the list is left out here, so that it keeps the place it
            // was given. With FFmpeg, X and Y registered, "HW FFmpeg Y" gives X, FFmpeg, Y. The
            // last test stops a second "HW" from adding the same decoders again.
            for (VideoDecoderId id : VideoDecoder::registered())
                if (id != VeVU::VideoDecoderId_FFmpeg
                    && !names.contains(QString::fromLatin1(VideoDecoder::name(id)),
                                       Qt::CaseInsensitive)
                    && !ids.contains(id))
                    ids.append(id);
            continue;
        }
        // An id of 0 marks a name the registry does not know.
        const VideoDecoderId id = VideoDecoder::id(name.toLatin1().constData());
        if (id != 0)
            ids.append(id);
    }
    return ids;
}

DecoderConfigPage::DecoderConfigPage(QWidget *parent) : ConfigPageBase(parent)
{
    setWindowTitle(tr("Video decoder config page"));

    auto *outer = new QVBoxLayout(this);
    // Has no height; it only keeps the page at least 320 pixels wide.
    outer->addSpacerItem(new QSpacerItem(320, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    m_content = new QWidget;
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    contentLayout->addLayout(column);

    column->addWidget(
        new QLabel(QStringLiteral("%1 %2 (%3)")
                       .arg(tr("Decoder"), tr("Priorities"), tr("reopen is required"))));
    m_itemsLayout = new QVBoxLayout;
    column->addLayout(m_itemsLayout);
    column->addSpacerItem(
        new QSpacerItem(width(), 10, QSizePolicy::Ignored, QSizePolicy::Expanding));
    auto *buttons = new QHBoxLayout;
    m_up = new QToolButton;
    m_up->setText(tr("Up"));
    connect(m_up, &QToolButton::clicked, this, &DecoderConfigPage::priorityUp);
    m_down = new QToolButton;
    m_down->setText(tr("Down"));
    connect(m_down, &QToolButton::clicked, this, &DecoderConfigPage::priorityDown);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    column->addLayout(buttons);
    column->addSpacerItem(
        new QSpacerItem(width(), 10, QSizePolicy::Ignored, QSizePolicy::Expanding));

    // The constructor sets the rows up by itself from the stored list, without the shared display
    // order, and refreshes the shared enabled list on the way.
    const QVector<VideoDecoderId> configured =
        idsFromNames(Config::instance().decoderPriorityNames());
    s_enabledIds = configured;
    for (VideoDecoderId id : configuredOrder(configured))
        addDecoderRow(id, configured.contains(id));
    // Handed over only after its layout and rows exist; the scroll area owns the content from here
    // on.
    scroll->setWidget(m_content);

    connect(&Config::instance(), &Config::decoderPriorityNamesChanged, this,
            &DecoderConfigPage::onConfigChanged);
    connect(&Config::instance(), &Config::videoDecoderOptionsChanged, this,
            &DecoderConfigPage::onStoredOptionsChanged);
}

void DecoderConfigPage::addDecoderRow(VideoDecoderId id, bool enabled)
{
    // A temporary object, needed only to read the properties, name and description for the row; it
    // is deleted on return.
    QScopedPointer<VideoDecoder> decoder(VideoDecoder::create(id));
    auto *item = new DecoderItemWidget(m_content);
    if (decoder) {
        applyStoredOptions(decoder.data());
        item->buildEditor(decoder.data());
        item->setName(decoder->name());
        item->setDescription(decoder->description());
    } else {
        // Registered, yet this build cannot make one: keep the row so the priority stays editable.
        item->setName(QString::fromLatin1(VideoDecoder::name(id)));
        item->setDescription(tr("Not available on this system"));
    }
    // Appended to the list and to the layout in the same call, so a row has the same index in
    // both.
    m_items.append(item);
    item->setChecked(enabled);
    connect(item, &DecoderItemWidget::enableChanged, this,
            &DecoderConfigPage::videoDecoderEnableChanged);
    connect(item, &DecoderItemWidget::selected, this, &DecoderConfigPage::onDecSelected);
    connect(item, &DecoderItemWidget::optionsEdited, this, &DecoderConfigPage::onOptionsEdited);
    m_itemsLayout->addWidget(item);
}

void DecoderConfigPage::applyStoredOptions(VideoDecoder *decoder)
{
    // Options are grouped by decoder name. A decoder without an entry yields an empty hash and
    // keeps its own defaults.
    const QVariantHash stored =
        Config::instance().videoDecoderOptions().value(decoder->name()).toHash();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        decoder->setProperty(it.key().toLatin1().constData(), it.value());
}

void DecoderConfigPage::loadStoredOptions()
{
    // Each editor is rebuilt from a newly created decoder, so an option that is not stored falls
    // back to the decoder's default instead of keeping the dropped edit.
    for (DecoderItemWidget *item : qAsConst(m_items)) {
        QScopedPointer<VideoDecoder> decoder(
            VideoDecoder::create(VideoDecoder::id(item->name().toLatin1().constData())));
        if (!decoder)
            continue;
        applyStoredOptions(decoder.data());
        item->buildEditor(decoder.data());
    }
}

void DecoderConfigPage::onOptionsEdited()
{
    if (!applyOnUiChange())
        return;
    // This page's own edit: its editors already show it.
    m_storingOptions = true;
    Config::instance().setVideoDecoderOptions(videoDecoderOptions());
    m_storingOptions = false;
}

// Reloading deletes the editor widgets, so a store made by this page must not trigger it while the
// user is still in one of them. The flag belongs to the instance: other pages do reload and show
// the new values.
void DecoderConfigPage::onStoredOptionsChanged()
{
    if (!m_storingOptions)
        loadStoredOptions();
}

QString DecoderConfigPage::name() const
{
    return tr("Decoder");
}

QList<DecoderConfigPage::DecoderItemWidget *> DecoderConfigPage::decoderItems() const
{
    return m_items;
}

QVariantHash DecoderConfigPage::videoDecoderOptions() const
{
    QVariantHash options;
    for (const DecoderItemWidget *item : m_items)
        options.insert(item->name(), item->propertyEditor()->exportAsHash());
    return options;
}

QVariantHash DecoderConfigPage::audioDecoderOptions() const
{
    return QVariantHash();
}

// The rows are read from top to bottom, so a name's place in the result is its priority.
QStringList DecoderConfigPage::checkedNames() const
{
    QStringList names;
    for (const DecoderItemWidget *item : m_items) {
        if (item->isChecked())
            names.append(item->name());
    }
    return names;
}

void DecoderConfigPage::applyFromUi()
{
    // The names are collected before anything is stored, because the change signal runs
    // onConfigChanged(), which rewrites the check marks and moves the enabled rows to the top:
    // with A and C checked in A, B, C, the rows become A, C, B. The options are keyed by name, so
    // the new order does not affect them.
    const QStringList names = checkedNames();
    s_enabledIds = idsFromNames(names);
    Config::instance().setDecoderPriorityNames(names);
    m_storingOptions = true;
    Config::instance().setVideoDecoderOptions(videoDecoderOptions());
    m_storingOptions = false;
}

// With apply-on-change the editors' edits are already stored, so only the check marks and the
// order are reloaded. The dialog's first load also takes this path, because it switches
// apply-on-change off afterwards; the constructor has built the editors by then.
void DecoderConfigPage::applyToUi()
{
    // Edits not applied are dropped: the editors show the stored options again.
    if (!applyOnUiChange())
        loadStoredOptions();
    // Rows are reloaded from the applied lists: their order too, once any is known.
    if (s_displayIds.isEmpty())
        s_displayIds = configuredOrder(s_enabledIds);
    updateDecodersUi();
}

void DecoderConfigPage::videoDecoderEnableChanged()
{
    // Without apply-on-change (the dialog) an edit waits for Apply, so Cancel can undo it.
    if (!applyOnUiChange())
        return;
    const QStringList names = checkedNames();
    s_enabledIds = idsFromNames(names);
    Config::instance().setDecoderPriorityNames(names);
}

void DecoderConfigPage::priorityUp()
{
    moveSelected(-1);
}

void DecoderConfigPage::priorityDown()
{
    moveSelected(1);
}

void DecoderConfigPage::moveSelected(int offset)
{
    const int index = m_items.indexOf(m_selected);
    const int neighbour = index + offset;
    // Without a selection the index is -1. A first row cannot go up, nor a last row down.
    if (index < 0 || neighbour < 0 || neighbour >= m_items.size())
        return;
    // Moves the neighbour, not the selected row, to the same effect: with row 2 selected and Up
    // pressed, row 1 goes to place 2 and the selected row ends at 1.
    moveRow(neighbour, index);
    if (!applyOnUiChange())
        return;

    // The enabled order follows the stored list's membership, not the check boxes.
    const QStringList configured = Config::instance().decoderPriorityNames();
    QStringList all;
    QStringList enabled;
    for (const DecoderItemWidget *item : qAsConst(m_items)) {
        all.append(item->name());
        if (configured.contains(item->name()))
            enabled.append(item->name());
    }
    s_displayIds = idsFromNames(all);
    s_enabledIds = idsFromNames(enabled);
    if (applyOnUiChange())
        Config::instance().setDecoderPriorityNames(enabled);
}

// Both containers take the target as the index after removal, so one number serves both: moving 2
// to 0 turns A, B, C into C, A, B. Removing a widget from the layout neither deletes nor hides it,
// so it can be inserted again.
void DecoderConfigPage::moveRow(int from, int to)
{
    DecoderItemWidget *item = m_items.at(from);
    m_items.move(from, to);
    if (m_itemsLayout->indexOf(item) != to) {
        m_itemsLayout->removeWidget(item);
        m_itemsLayout->insertWidget(to, item);
    }
}

void DecoderConfigPage::onDecSelected(DecoderItemWidget *item)
{
    if (item == m_selected)
        return;
    // The new row has already marked itself as selected before it sent the signal; only the former
    // one is left to clear.
    if (m_selected)
        m_selected->setSelected(false);
    m_selected = item;
}

// Sorts the rows in place: those before position are final, and each name is searched from there
// on. For rows A, B, C and the order C, A, B, C moves from 2 to 0, then A and B are found where
// they belong. A name without a remaining row is skipped, and rows not named end up last.
void DecoderConfigPage::updateDecodersUi()
{
    const QStringList enabled = idsToNames(s_enabledIds);
    const QStringList all = idsToNames(s_displayIds);
    int position = 0;
    for (const QString &name : all) {
        int found = -1;
        for (int i = position; i < m_items.size() && found < 0; ++i) {
            if (m_items.at(i)->name() == name)
                found = i;
        }
        if (found < 0)
            continue;
        m_items.at(found)->setChecked(enabled.contains(name));
        moveRow(found, position);
        ++position;
    }
}

// Runs in each open page; all compute the same shared lists, then each arranges its own rows.
// Check marks not applied yet are overwritten.
void DecoderConfigPage::onConfigChanged()
{
    s_enabledIds = idsFromNames(Config::instance().decoderPriorityNames());
    s_displayIds = configuredOrder(s_enabledIds);
    updateDecodersUi();
}
