#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Writes minidumps byte by byte, as the crash reporter lays them out: the header, the stream
// directory, and a crash-reporter information stream with its simple annotations and per-module
// annotation objects. The offsets of the parts are kept so that a test can damage one of them.
struct MinidumpBuilder {
    struct Annotation {
        QByteArray name;
        QByteArray value;
        quint16 type = 1; // 1: a string
    };
    struct Module {
        quint32 version = 1;
        QList<Annotation> annotations;
        bool withObjects = true;
    };
    struct Stream {
        quint32 infoVersion = 1;
        QList<QPair<QByteArray, QByteArray>> simple; // key, value
        QList<Module> modules;
    };

    quint32 timestamp = 1700000000;
    int otherStreams = 0; // streams of other types listed before the crash-reporter streams
    QList<Stream> streams{Stream{}};

    // Where the parts went in the last build.
    struct Layout {
        quint32 directory = 0;
        QList<quint32> infoEntries;  // directory entries of the crash-reporter streams
        QList<quint32> infos;
        QList<quint32> dictionaries;
        QList<quint32> keys;         // every key string, in order
        QList<quint32> values;       // every value string, in order
        QList<quint32> moduleLists;
        QList<quint32> modules;
        QList<quint32> annotationLists;
    } layout;

    static QByteArray u32(quint32 value)
    {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(value >> (8 * i) & 0xFF);
        return bytes;
    }
    static QByteArray u16(quint16 value) { return u32(value).left(2); }

    static void put32(QByteArray &dump, quint32 offset, quint32 value) { dump.replace(offset, 4, u32(value)); }

    // A builder for the usual dump: product, version and role, and the session as a module's annotation.
    static MinidumpBuilder tagged(const QByteArray &role, const QByteArray &session)
    {
        MinidumpBuilder builder;
        builder.streams[0].simple = {{"product", "Orvanel"}, {"version", "0.1.4"}, {"role", role}};
        if (!session.isEmpty())
            builder.streams[0].modules = {Module{1, {Annotation{"orvanel_session", session}}}};
        return builder;
    }

    QByteArray build()
    {
        layout = Layout();
        const int streamCount = otherStreams + int(streams.size());
        QByteArray dump;
        dump += u32(0x504D444D) + u32(0xA793) + u32(quint32(streamCount)) + u32(32) + u32(0) + u32(timestamp)
            + QByteArray(8, '\0');
        layout.directory = quint32(dump.size());
        dump += QByteArray(12 * streamCount, '\0');
        for (int i = 0; i < otherStreams; ++i)
            put32(dump, layout.directory + 12 * i, 3); // a thread list, never looked at

        const auto append = [&dump](const QByteArray &blob) {
            const quint32 offset = quint32(dump.size());
            dump += blob;
            return offset;
        };
        const auto string = [&](const QByteArray &text) { return append(u32(quint32(text.size())) + text + '\0'); };

        for (int s = 0; s < streams.size(); ++s) {
            const Stream &stream = streams[s];
            QByteArray dictionary = u32(quint32(stream.simple.size()));
            for (const auto &[key, value] : stream.simple) {
                layout.keys.append(string(key));
                layout.values.append(string(value));
                dictionary += u32(layout.keys.last()) + u32(layout.values.last());
            }
            const quint32 dictionaryAt = append(dictionary);
            layout.dictionaries.append(dictionaryAt);

            QByteArray moduleList = u32(quint32(stream.modules.size()));
            for (int m = 0; m < stream.modules.size(); ++m) {
                const Module &module = stream.modules[m];
                QByteArray objects = u32(quint32(module.annotations.size()));
                for (const Annotation &annotation : module.annotations) {
                    const quint32 name = string(annotation.name);
                    const quint32 value = string(annotation.value);
                    objects += u32(name) + u16(annotation.type) + u16(0) + u32(value);
                }
                const quint32 objectsAt = append(objects);
                layout.annotationLists.append(objectsAt);
                QByteArray info = u32(module.version) + u32(0) + u32(0) + u32(0) + u32(0);
                info += module.withObjects ? u32(quint32(objects.size())) + u32(objectsAt) : u32(0) + u32(0);
                const quint32 infoAt = append(info);
                layout.modules.append(infoAt);
                moduleList += u32(quint32(m)) + u32(28) + u32(infoAt);
            }
            const quint32 moduleListAt = append(moduleList);
            layout.moduleLists.append(moduleListAt);

            QByteArray info = u32(stream.infoVersion) + QByteArray(32, '\x5A');
            info += u32(quint32(dictionary.size())) + u32(dictionaryAt);
            info += u32(quint32(moduleList.size())) + u32(moduleListAt);
            const quint32 infoAt = append(info);
            layout.infos.append(infoAt);

            const quint32 entry = layout.directory + 12 * quint32(otherStreams + s);
            layout.infoEntries.append(entry);
            dump.replace(entry, 12, u32(0x43500001) + u32(52) + u32(infoAt));
        }
        return dump;
    }
};
