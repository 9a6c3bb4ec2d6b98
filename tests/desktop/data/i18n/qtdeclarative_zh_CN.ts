<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QQuickAnchors</name>
    <message>
        <source>Cannot anchor item to self.</source>
        <translation>无法锚定到自身（测试目录）</translation>
    </message>
</context>
</TS>
