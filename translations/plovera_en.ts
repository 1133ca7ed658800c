<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja_JP">
<context>
    <name>CommandLineText</name>
    <message>
        <source>このヘルプを表示します。</source>
        <translation>Shows this help.</translation>
    </message>
    <message>
        <source>バージョンを表示します。</source>
        <translation>Shows the version.</translation>
    </message>
    <message>
        <source>Plovera: 基本形状で 3D シーンを作るエディタ</source>
        <translation>Plovera: an editor for 3D scenes made of primitive shapes</translation>
    </message>
    <message>
        <source>開くシーンファイル (.qln)</source>
        <translation>The scene file (.qln) to open</translation>
    </message>
    <message>
        <source>開けるファイルは 1 つだけです。</source>
        <translation>Only one file can be opened.</translation>
    </message>
    <message>
        <source>言語: ja (日本語) または en (英語)</source>
        <translation>Language: ja (Japanese) or en (English)</translation>
    </message>
    <message>
        <source>--lang には ja か en を指定してください。</source>
        <translation>--lang takes ja or en.</translation>
    </message>
    <message>
        <source>3D ビューを囲むワークスペースで始めます。</source>
        <translation>Starts in the workspace around the 3D view.</translation>
    </message>
    <message>
        <source>従来のウィンドウで始めます。</source>
        <translation>Starts in the classic window.</translation>
    </message>
    <message>
        <source>--workspace と --classic は一緒に指定できません。</source>
        <translation>--workspace and --classic cannot be given together.</translation>
    </message>
</context>
<context>
    <name>ComponentGraph</name>
    <message>
        <source>部品 %1</source>
        <translation>Component %1</translation>
    </message>
</context>
<context>
    <name>ComponentListModel</name>
    <message>
        <source>「%1」の並べ替え</source>
        <translation>Reorder &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 個の部品の並べ替え</source>
        <translation>Reorder %1 components</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ErrorText</name>
    <message>
        <source>部品 %1「%2」の%3</source>
        <translation>%3 of component %1 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1（%2 バイト目）。</source>
        <translation>%1 (at byte %2).</translation>
    </message>
    <message>
        <source>ファイルを読み込めません。(%1)</source>
        <translation>The file cannot be read. (%1)</translation>
    </message>
    <message>
        <source>Plovera のシーンファイルではありません</source>
        <translation>This is not a Plovera scene file</translation>
    </message>
    <message>
        <source>部品が1つも含まれていません</source>
        <translation>It holds no components</translation>
    </message>
    <message>
        <source>部品の数がファイルの大きさに合わないか、多すぎます</source>
        <translation>The number of components does not fit the file&apos;s size, or is too large</translation>
    </message>
    <message>
        <source>ファイルが途中で切れています</source>
        <translation>The file is cut short</translation>
    </message>
    <message>
        <source>値の種類を表す印が正しくありません</source>
        <translation>A value&apos;s type mark is wrong</translation>
    </message>
    <message>
        <source>Shift_JIS として読めない文字があります</source>
        <translation>It holds bytes that are not valid Shift_JIS</translation>
    </message>
    <message>
        <source>ファイル「%1」を開けませんでした。<byte value="xd"/>
%2</source>
        <translation>The file &quot;%1&quot; could not be opened.<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>ファイル「%1」に保存できませんでした。<byte value="xd"/>
%2</source>
        <translation>The scene could not be saved to &quot;%1&quot;.<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>次の文字は Shift_JIS で保存できません。<byte value="xd"/>
</source>
        <translation>These characters cannot be saved in Shift_JIS:<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>・%1：「%2」<byte value="xd"/>
</source>
        <translation>• %1: &quot;%2&quot;<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ほか %1 か所<byte value="xd"/>
</source>
        <translation>and %1 more<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>これらの文字は「?」として保存されます。よろしいですか？</source>
        <translation>They will be saved as &quot;?&quot;. Continue?</translation>
    </message>
    <message>
        <source>%1が長すぎるため (65535 バイトまで)、保存できません。</source>
        <translation>%1 is too long (at most 65535 bytes): the scene cannot be saved.</translation>
    </message>
    <message>
        <source>部品は %1 個までです。これ以上追加できません。</source>
        <translation>A scene holds at most %1 components. No more can be added.</translation>
    </message>
    <message>
        <source>部品は %1 個までです。%2 個を複製すると %3 個になるため、複製できません。</source>
        <translation>A scene holds at most %1 components. Duplicating %2 would make %3, so nothing is duplicated.</translation>
    </message>
    <message>
        <source>部品は %1 個までです。%2 個を貼り付けると %3 個になるため、貼り付けられません。</source>
        <translation>A scene holds at most %1 components. Pasting %2 would make %3, so nothing is pasted.</translation>
    </message>
    <message>
        <source>クリップボードの内容は部品として貼り付けられません。</source>
        <translation>The clipboard holds nothing that can be pasted as components.</translation>
    </message>
    <message>
        <source>クリップボードの内容が大きすぎて貼り付けられません（%1 まで）。</source>
        <translation>The clipboard holds too much to paste (at most %1).</translation>
    </message>
    <message>
        <source>設定ファイルを読み込めません。最近使ったファイルと最後に使ったフォルダは記憶されません。</source>
        <translation>The settings file cannot be read: recent files and the folder used last are not remembered.</translation>
    </message>
    <message>
        <source>ファイルの種類が分かりません。名前の終わりに %1 のどれかを付けてください。</source>
        <translation>The file type is unknown. End the name with one of %1.</translation>
    </message>
    <message>
        <source>エクスポートできませんでした。<byte value="xd"/>
%1</source>
        <translation>The scene could not be exported.<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>エクスポートしましたが、次のものは含まれていません。<byte value="xd"/>
%1</source>
        <translation>The scene was exported without the following.<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>名前が UTF-8 ではありません。名前を UTF-8 に変えてから開いてください。</source>
        <translation>Its name is not UTF-8. Rename the file to UTF-8, then open it.</translation>
    </message>
</context>
<context>
    <name>MeshExport</name>
    <message>
        <source>glTFバイナリ(*.glb)</source>
        <translation>glTF binary (*.glb)</translation>
    </message>
    <message>
        <source>glTFファイル(*.gltf)</source>
        <translation>glTF (*.gltf)</translation>
    </message>
    <message>
        <source>STLファイル(*.stl)</source>
        <translation>STL (*.stl)</translation>
    </message>
    <message>
        <source>3MFファイル(*.3mf)</source>
        <translation>3MF for 3D printing (*.3mf)</translation>
    </message>
    <message>
        <source>OBJファイル(*.obj)</source>
        <translation>OBJ (*.obj)</translation>
    </message>
    <message>
        <source>X3Dファイル(*.x3d)</source>
        <translation>X3D (*.x3d)</translation>
    </message>
    <message>
        <source>PLYファイル(*.ply)</source>
        <translation>PLY (*.ply)</translation>
    </message>
    <message>
        <source>メッシュのVRMLファイル(*.wrl)</source>
        <translation>VRML of meshes (*.wrl)</translation>
    </message>
    <message>
        <source>Web ページ (*.html)</source>
        <translation>Web page (*.html)</translation>
    </message>
    <message>
        <source>ドラッグで回転、ホイールで拡大・縮小、右ドラッグ (Shift+ドラッグ) で移動</source>
        <translation>Drag to turn, wheel to zoom, right-drag (Shift+drag) to move</translation>
    </message>
    <message>
        <source>すべてのファイル(*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>MeshExportCommand</name>
    <message>
        <source>エクスポート</source>
        <translation>Export Meshes</translation>
    </message>
    <message>
        <source>(無題)</source>
        <translation>(Untitled)</translation>
    </message>
</context>
<context>
    <name>ModelImportCommand</name>
    <message>
        <source>3Dモデル(%1);;すべてのファイル(*)</source>
        <translation>3D Models (%1);;All Files (*)</translation>
    </message>
    <message>
        <source>モデルの読み込み</source>
        <translation>Import a Model</translation>
    </message>
    <message>
        <source>読み込んだモデルの保存先</source>
        <translation>Save the Imported Model As</translation>
    </message>
    <message>
        <source>VRMLファイル(*.wrl)</source>
        <translation>VRML Files (*.wrl)</translation>
    </message>
    <message>
        <source>モデルを読み込めません。
%1</source>
        <translation>The model cannot be imported.
%1</translation>
    </message>
    <message>
        <source>%1 → %2</source>
        <translation>%1 → %2</translation>
    </message>
    <message>
        <source>%1 を読み込んでいます…</source>
        <translation>Importing %1…</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>モデルをVRMLファイルに書き出して部品にしました。
%1</source>
        <translation>The models were written as VRML files and added as components:
%1</translation>
    </message>
</context>
<context>
    <name>NumberFieldText</name>
    <message>
        <source>左右にドラッグすると値が変わります</source>
        <translation>Drag left or right to change the value</translation>
    </message>
    <message>
        <source>(混在)</source>
        <translation>(mixed)</translation>
    </message>
</context>
<context>
    <name>PreviewProblem</name>
    <message>
        <source>数値ではありません</source>
        <translation>not a number</translation>
    </message>
    <message>
        <source>ファイルが見つかりません</source>
        <translation>file not found</translation>
    </message>
    <message>
        <source>ファイルを読み込めません</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>読み取れない値があります</source>
        <translation>a value cannot be read</translation>
    </message>
    <message>
        <source>表示できない部分があります</source>
        <translation>a part cannot be shown</translation>
    </message>
    <message>
        <source>値が大きすぎて表示できません</source>
        <translation>a value too large to show</translation>
    </message>
    <message>
        <source>部品 %1</source>
        <translation>Component %1</translation>
    </message>
    <message>
        <source>「%1」</source>
        <translation>&quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1の%2: %3</source>
        <translation>%2 of %1: %3</translation>
    </message>
</context>
<context>
    <name>PromptsText</name>
    <message>
        <source>「%1」は名前が UTF-8 ではないため使えません。名前を UTF-8 に変えてください。</source>
        <translation>The name of &quot;%1&quot; is not UTF-8, so the file cannot be used. Rename it to UTF-8.</translation>
    </message>
</context>
<context>
    <name>PropertyEditor</name>
    <message>
        <source>新しい名前を入力してください</source>
        <translation>Enter the new name.</translation>
    </message>
    <message>
        <source>名前の入力</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>(名称未定義)</source>
        <translation>(unnamed)</translation>
    </message>
    <message>
        <source>座標の入力 - </source>
        <translation>Position - </translation>
    </message>
    <message>
        <source>X座標(&amp;X)：</source>
        <translation>&amp;X:</translation>
    </message>
    <message>
        <source>Y座標(&amp;Y)：</source>
        <translation>&amp;Y:</translation>
    </message>
    <message>
        <source>Z座標(&amp;Z)：</source>
        <translation>&amp;Z:</translation>
    </message>
    <message>
        <source>倍率の入力 - </source>
        <translation>Scale - </translation>
    </message>
    <message>
        <source>X方向(&amp;X)：</source>
        <translation>&amp;X:</translation>
    </message>
    <message>
        <source>Y方向(&amp;Y)：</source>
        <translation>&amp;Y:</translation>
    </message>
    <message>
        <source>Z方向(&amp;Z)：</source>
        <translation>&amp;Z:</translation>
    </message>
    <message>
        <source>URLを入力してください。</source>
        <translation>Enter the path of the VRML file.</translation>
    </message>
    <message>
        <source><byte value="xd"/>
(空白はキャンセルになります)</source>
        <translation><byte value="xd"/>
(Leave it empty to cancel)</translation>
    </message>
    <message>
        <source>アドレスの入力 - </source>
        <translation>Address - </translation>
    </message>
    <message>
        <source>半径を入力してください。</source>
        <translation>Enter the radius.</translation>
    </message>
    <message>
        <source>半径の入力 - </source>
        <translation>Radius - </translation>
    </message>
    <message>
        <source>高さを入力してください。</source>
        <translation>Enter the height.</translation>
    </message>
    <message>
        <source>高さの入力 - </source>
        <translation>Height - </translation>
    </message>
    <message>
        <source>箱の大きさ - </source>
        <translation>Box Size - </translation>
    </message>
    <message>
        <source>X(&amp;X)</source>
        <translation>&amp;X:</translation>
    </message>
    <message>
        <source>Y(&amp;Y)</source>
        <translation>&amp;Y:</translation>
    </message>
    <message>
        <source>Z(&amp;Z)</source>
        <translation>&amp;Z:</translation>
    </message>
</context>
<context>
    <name>PropertyPanel</name>
    <message>
        <source>無効</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>水平方向への繰り返し</source>
        <translation>Repeat across</translation>
    </message>
    <message>
        <source>垂直方向への繰り返し</source>
        <translation>Repeat up</translation>
    </message>
    <message>
        <source>繰り返し</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>(混在)</source>
        <translation>(mixed)</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>有効</source>
        <translation>On</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>回転軸</source>
        <translation>Axis</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>度</source>
        <translation>degrees</translation>
    </message>
    <message>
        <source>回転角</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>倍率</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>色を選ぶ</source>
        <translation>Choose a colour</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>参照...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>球</source>
        <translation>Sphere</translation>
    </message>
    <message>
        <source>円柱</source>
        <translation>Cylinder</translation>
    </message>
    <message>
        <source>円錐</source>
        <translation>Cone</translation>
    </message>
    <message>
        <source>箱</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>別ファイル</source>
        <translation>External file</translation>
    </message>
    <message>
        <source>形</source>
        <translation>Shape</translation>
    </message>
    <message>
        <source>半径</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>高さ</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>サイズ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>アドレス</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>%1 個の部品の%2</source>
        <translation>%2 of %1 components</translation>
    </message>
    <message>
        <source>VRMLファイル(*.wrl *.wrz);;すべてのファイル(*)</source>
        <translation>VRML files (*.wrl *.wrz);;All files (*)</translation>
    </message>
    <message>
        <source>画像ファイル(*.png *.jpg *.jpeg *.gif);;すべてのファイル(*)</source>
        <translation>Images (*.png *.jpg *.jpeg *.gif);;All files (*)</translation>
    </message>
    <message>
        <source>ファイルを選ぶ</source>
        <translation>Choose a File</translation>
    </message>
</context>
<context>
    <name>PropertyRows</name>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>回転</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>倍率</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>通常色</source>
        <translation>Diffuse</translation>
    </message>
    <message>
        <source>鏡面色</source>
        <translation>Specular</translation>
    </message>
    <message>
        <source>発光色</source>
        <translation>Emissive</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Transparency</translation>
    </message>
    <message>
        <source>テクスチャ</source>
        <translation>Texture</translation>
    </message>
    <message>
        <source>形</source>
        <translation>Shape</translation>
    </message>
    <message>
        <source>未定義</source>
        <translation>Undefined</translation>
    </message>
    <message>
        <source>球</source>
        <translation>Sphere</translation>
    </message>
    <message>
        <source>円柱</source>
        <translation>Cylinder</translation>
    </message>
    <message>
        <source>円錐</source>
        <translation>Cone</translation>
    </message>
    <message>
        <source>箱</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>別ファイル</source>
        <translation>External file</translation>
    </message>
    <message>
        <source>(名称未定義)</source>
        <translation>(unnamed)</translation>
    </message>
</context>
<context>
    <name>RecordField</name>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>予備</source>
        <translation>Reserved</translation>
    </message>
    <message>
        <source>位置 (X)</source>
        <translation>Position (X)</translation>
    </message>
    <message>
        <source>位置 (Y)</source>
        <translation>Position (Y)</translation>
    </message>
    <message>
        <source>位置 (Z)</source>
        <translation>Position (Z)</translation>
    </message>
    <message>
        <source>位置 (有効)</source>
        <translation>Position (on)</translation>
    </message>
    <message>
        <source>回転 (X)</source>
        <translation>Rotation (X)</translation>
    </message>
    <message>
        <source>回転 (Y)</source>
        <translation>Rotation (Y)</translation>
    </message>
    <message>
        <source>回転 (Z)</source>
        <translation>Rotation (Z)</translation>
    </message>
    <message>
        <source>回転 (角度)</source>
        <translation>Rotation (angle)</translation>
    </message>
    <message>
        <source>回転 (有効)</source>
        <translation>Rotation (on)</translation>
    </message>
    <message>
        <source>倍率 (X)</source>
        <translation>Scale (X)</translation>
    </message>
    <message>
        <source>倍率 (Y)</source>
        <translation>Scale (Y)</translation>
    </message>
    <message>
        <source>倍率 (Z)</source>
        <translation>Scale (Z)</translation>
    </message>
    <message>
        <source>倍率 (有効)</source>
        <translation>Scale (on)</translation>
    </message>
    <message>
        <source>通常色 (赤)</source>
        <translation>Diffuse (red)</translation>
    </message>
    <message>
        <source>通常色 (緑)</source>
        <translation>Diffuse (green)</translation>
    </message>
    <message>
        <source>通常色 (青)</source>
        <translation>Diffuse (blue)</translation>
    </message>
    <message>
        <source>通常色 (有効)</source>
        <translation>Diffuse (on)</translation>
    </message>
    <message>
        <source>鏡面色 (赤)</source>
        <translation>Specular (red)</translation>
    </message>
    <message>
        <source>鏡面色 (緑)</source>
        <translation>Specular (green)</translation>
    </message>
    <message>
        <source>鏡面色 (青)</source>
        <translation>Specular (blue)</translation>
    </message>
    <message>
        <source>鏡面色 (有効)</source>
        <translation>Specular (on)</translation>
    </message>
    <message>
        <source>発光色 (赤)</source>
        <translation>Emissive (red)</translation>
    </message>
    <message>
        <source>発光色 (緑)</source>
        <translation>Emissive (green)</translation>
    </message>
    <message>
        <source>発光色 (青)</source>
        <translation>Emissive (blue)</translation>
    </message>
    <message>
        <source>発光色 (有効)</source>
        <translation>Emissive (on)</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Transparency</translation>
    </message>
    <message>
        <source>透明度 (有効)</source>
        <translation>Transparency (on)</translation>
    </message>
    <message>
        <source>テクスチャ (有効)</source>
        <translation>Texture (on)</translation>
    </message>
    <message>
        <source>テクスチャ</source>
        <translation>Texture</translation>
    </message>
    <message>
        <source>テクスチャ (S 方向の繰り返し)</source>
        <translation>Texture (repeat S)</translation>
    </message>
    <message>
        <source>テクスチャ (T 方向の繰り返し)</source>
        <translation>Texture (repeat T)</translation>
    </message>
    <message>
        <source>形の種類</source>
        <translation>Shape kind</translation>
    </message>
    <message>
        <source>形</source>
        <translation>Shape</translation>
    </message>
</context>
<context>
    <name>SavePicture</name>
    <message>
        <source>画像として保存</source>
        <translation>Save as Picture</translation>
    </message>
    <message>
        <source>保存する画像がありません。</source>
        <translation>There is no picture to save.</translation>
    </message>
    <message>
        <source>画像の大きさ（幅x高さ、ピクセル）:</source>
        <translation>Picture size (width x height, pixels):</translation>
    </message>
    <message>
        <source>PNG 画像(*.png);;すべてのファイル(*)</source>
        <translation>PNG image (*.png);;All files (*)</translation>
    </message>
    <message>
        <source>画像を描けません。
%1</source>
        <translation>The picture cannot be drawn.
%1</translation>
    </message>
    <message>
        <source>PNG に変換できません。</source>
        <translation>The picture cannot be encoded as PNG.</translation>
    </message>
    <message>
        <source>%1 に画像を保存できません。
%2</source>
        <translation>The picture cannot be saved to %1.
%2</translation>
    </message>
    <message>
        <source>「%1」は画像の大きさとして読めません。640x480 のように 1～%2 の幅x高さを入力してください。</source>
        <translation>&quot;%1&quot; cannot be read as a picture size. Type the width x height with each from 1 to %2, such as 640x480.</translation>
    </message>
</context>
<context>
    <name>Scene</name>
    <message>
        <source>部品 1</source>
        <translation>Component 1</translation>
    </message>
</context>
<context>
    <name>SceneAutosave</name>
    <message>
        <source>保存されていない変更が見つかりました。復元しますか？</source>
        <translation>Unsaved changes were found. Restore them?</translation>
    </message>
    <message>
        <source>復元用のコピーを残せません。予期せず終了すると、保存していない変更は失われます。</source>
        <translation>No recovery copy can be kept: if the program ends unexpectedly, unsaved changes are lost.</translation>
    </message>
</context>
<context>
    <name>SceneCommands</name>
    <message>
        <source>「%1」</source>
        <translation>&quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1の%2</source>
        <translation>%2 of %1</translation>
    </message>
    <message>
        <source>%1 個の部品</source>
        <translation>%1 components</translation>
    </message>
    <message>
        <source>%1の追加</source>
        <translation>Add %1</translation>
    </message>
    <message>
        <source>%1の削除</source>
        <translation>Delete %1</translation>
    </message>
    <message>
        <source>%1の切り取り</source>
        <translation>Cut %1</translation>
    </message>
    <message>
        <source>%1の貼り付け</source>
        <translation>Paste %1</translation>
    </message>
    <message>
        <source>%1の複製</source>
        <translation>Duplicate %1</translation>
    </message>
    <message>
        <source>%1を上へ移動</source>
        <translation>Move %1 Up</translation>
    </message>
    <message>
        <source>%1を下へ移動</source>
        <translation>Move %1 Down</translation>
    </message>
    <message>
        <source>%1の読み込み</source>
        <translation>Import of %1</translation>
    </message>
    <message>
        <source>%1の移動</source>
        <translation>Move of %1</translation>
    </message>
    <message>
        <source>%1の回転</source>
        <translation>Turn of %1</translation>
    </message>
    <message>
        <source>%1の拡大縮小</source>
        <translation>Resize of %1</translation>
    </message>
</context>
<context>
    <name>ShapeParams</name>
    <message>
        <source>アドレス</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>半径</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>高さ</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>サイズ</source>
        <translation>Size</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>ディスクの空き容量が足りません。</source>
        <translation>There is not enough space on the disk.</translation>
    </message>
    <message>
        <source>ディスクの使用量が上限に達しています。</source>
        <translation>The disk quota has been reached.</translation>
    </message>
    <message>
        <source>アクセスが拒否されました。</source>
        <translation>Access is denied.</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです。</source>
        <translation>The file system is read-only.</translation>
    </message>
    <message>
        <source>フォルダが見つかりません。</source>
        <translation>The folder cannot be found.</translation>
    </message>
    <message>
        <source>パスの途中にフォルダでないものがあります。</source>
        <translation>A part of the path is not a folder.</translation>
    </message>
    <message>
        <source>同じ名前のフォルダがあります。</source>
        <translation>A folder of the same name is there.</translation>
    </message>
    <message>
        <source>ファイル名が長すぎます。</source>
        <translation>The file name is too long.</translation>
    </message>
    <message>
        <source>ディスクの読み書きに失敗しました。</source>
        <translation>The disk could not be read or written.</translation>
    </message>
</context>
<context>
    <name>ViewTools</name>
    <message>
        <source>移動 Δx %1  Δy %2  Δz %3</source>
        <translation>Move Δx %1  Δy %2  Δz %3</translation>
    </message>
    <message>
        <source>回転 %1°</source>
        <translation>Turn %1°</translation>
    </message>
    <message>
        <source>拡大縮小 ×%1</source>
        <translation>Size ×%1</translation>
    </message>
    <message>
        <source>  (入力 %1)</source>
        <translation>  (typed %1)</translation>
    </message>
    <message>
        <source>測定: 2 点目をクリックしてください</source>
        <translation>Measure: click the second point</translation>
    </message>
    <message>
        <source>距離 %1  Δx %2  Δy %3  Δz %4</source>
        <translation>Distance %1  Δx %2  Δy %3  Δz %4</translation>
    </message>
</context>
<context>
    <name>Workspace</name>
    <message>
        <source>ドラッグ: 回す</source>
        <translation>Drag: turn</translation>
    </message>
    <message>
        <source>Shift+ドラッグ・中ボタン: 動かす</source>
        <translation>Shift+drag, middle button: move</translation>
    </message>
    <message>
        <source>ホイール: 寄る・離れる</source>
        <translation>Wheel: closer, farther</translation>
    </message>
    <message>
        <source>クリック: 選ぶ</source>
        <translation>Click: select</translation>
    </message>
    <message>
        <source>Ctrl+クリック: 選択に加える・外す</source>
        <translation>Ctrl+click: add to or take from the selection</translation>
    </message>
    <message>
        <source>F: 選択を映す</source>
        <translation>F: frame the selection</translation>
    </message>
    <message>
        <source>Home: 全体を映す</source>
        <translation>Home: the whole scene</translation>
    </message>
    <message>
        <source>Ctrl・Shift+クリック: 選択に加える</source>
        <translation>Ctrl or Shift+click: add to the selection</translation>
    </message>
    <message>
        <source>F2・もう一度クリック: 名前の変更</source>
        <translation>F2 or a second click: rename</translation>
    </message>
    <message>
        <source>ドラッグ: 並べ替え</source>
        <translation>Drag: reorder</translation>
    </message>
    <message>
        <source>右クリック: メニュー</source>
        <translation>Right-click: menu</translation>
    </message>
    <message>
        <source>ラベルを左右にドラッグ: 値を変える</source>
        <translation>Drag a label left or right: change the value</translation>
    </message>
    <message>
        <source>↑↓・ホイール: 少しずつ変える (Shift: 10 倍)</source>
        <translation>Up, Down, wheel: a step at a time (Shift: ten)</translation>
    </message>
    <message>
        <source>Enter: 確定</source>
        <translation>Enter: set</translation>
    </message>
    <message>
        <source>Esc: 元の値</source>
        <translation>Esc: back</translation>
    </message>
    <message>
        <source>部品</source>
        <translation>Components</translation>
    </message>
    <message>
        <source>プロパティ</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>ワークスペース(&amp;W)</source>
        <translation>&amp;Workspace</translation>
    </message>
    <message>
        <source>従来のウィンドウとワークスペースを切り替えます</source>
        <translation>Switches between the classic window and the workspace</translation>
    </message>
    <message>
        <source>球(&amp;S)</source>
        <translation>&amp;Sphere</translation>
    </message>
    <message>
        <source>球を追加します</source>
        <translation>Adds a sphere</translation>
    </message>
    <message>
        <source>箱(&amp;B)</source>
        <translation>&amp;Box</translation>
    </message>
    <message>
        <source>箱を追加します</source>
        <translation>Adds a box</translation>
    </message>
    <message>
        <source>円柱(&amp;C)</source>
        <translation>&amp;Cylinder</translation>
    </message>
    <message>
        <source>円柱を追加します</source>
        <translation>Adds a cylinder</translation>
    </message>
    <message>
        <source>円錐(&amp;O)</source>
        <translation>C&amp;one</translation>
    </message>
    <message>
        <source>円錐を追加します</source>
        <translation>Adds a cone</translation>
    </message>
    <message>
        <source>別ファイル(&amp;F)...</source>
        <translation>External &amp;File...</translation>
    </message>
    <message>
        <source>VRML ファイルを部品として追加します</source>
        <translation>Adds a VRML file as a component</translation>
    </message>
    <message>
        <source>名前の変更(&amp;M)</source>
        <translation>Rena&amp;me</translation>
    </message>
    <message>
        <source>選んだ部品の名前を変えます</source>
        <translation>Renames the selected component</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>選んだ部品を削除します</source>
        <translation>Deletes the selected components</translation>
    </message>
    <message>
        <source>選択を映す(&amp;F)</source>
        <translation>&amp;Frame Selected</translation>
    </message>
    <message>
        <source>選んだ部品が画面に収まるように映します (F)</source>
        <translation>Fits the selected components into the view (F)</translation>
    </message>
    <message>
        <source>全体を映す(&amp;A)</source>
        <translation>Show &amp;All</translation>
    </message>
    <message>
        <source>シーン全体を映します (Home)</source>
        <translation>Shows the whole scene (Home)</translation>
    </message>
    <message>
        <source>軸とグリッド(&amp;G)</source>
        <translation>Axes and &amp;Grid</translation>
    </message>
    <message>
        <source>軸と地面のグリッドを表示します</source>
        <translation>Shows the axes and the ground grid</translation>
    </message>
    <message>
        <source>警告の一覧(&amp;W)</source>
        <translation>&amp;Warnings</translation>
    </message>
    <message>
        <source>シーンを表示するときの警告を一覧にします</source>
        <translation>Lists the warnings of showing the scene</translation>
    </message>
    <message>
        <source>画像として保存(&amp;S)...</source>
        <translation>&amp;Save Picture...</translation>
    </message>
    <message>
        <source>3D ビューを画像として保存します</source>
        <translation>Saves the 3D view as a picture</translation>
    </message>
    <message>
        <source>最新の情報に更新(&amp;R)</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>シーンを読み直します (F5)</source>
        <translation>Reads the scene again (F5)</translation>
    </message>
    <message>
        <source>前(&amp;1)</source>
        <translation>Front (&amp;1)</translation>
    </message>
    <message>
        <source>前から見ます (1)</source>
        <translation>Looks from the front (1)</translation>
    </message>
    <message>
        <source>後ろ</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>後ろから見ます (Ctrl+1)</source>
        <translation>Looks from the back (Ctrl+1)</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>左から見ます (Ctrl+3)</source>
        <translation>Looks from the left (Ctrl+3)</translation>
    </message>
    <message>
        <source>右(&amp;3)</source>
        <translation>Right (&amp;3)</translation>
    </message>
    <message>
        <source>右から見ます (3)</source>
        <translation>Looks from the right (3)</translation>
    </message>
    <message>
        <source>上(&amp;7)</source>
        <translation>Top (&amp;7)</translation>
    </message>
    <message>
        <source>上から見ます (7)</source>
        <translation>Looks from the top (7)</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>下から見ます (Ctrl+7)</source>
        <translation>Looks from the bottom (Ctrl+7)</translation>
    </message>
    <message>
        <source>斜め(&amp;0)</source>
        <translation>Three-quarter (&amp;0)</translation>
    </message>
    <message>
        <source>斜め上から見ます (0)</source>
        <translation>Looks from above at an angle (0)</translation>
    </message>
    <message>
        <source>追加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>視点(&amp;P)</source>
        <translation>View &amp;Presets</translation>
    </message>
    <message>
        <source>部品(&amp;G)</source>
        <translation>&amp;Components</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ツール</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>元に戻す (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>やり直し (Ctrl+Y)</source>
        <translation>Redo (Ctrl+Y)</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>球</source>
        <translation>Sphere</translation>
    </message>
    <message>
        <source>円柱</source>
        <translation>Cylinder</translation>
    </message>
    <message>
        <source>円錐</source>
        <translation>Cone</translation>
    </message>
    <message>
        <source>箱</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>別ファイル</source>
        <translation>External file</translation>
    </message>
    <message>
        <source>VRMLファイルの追加</source>
        <translation>Add a VRML File</translation>
    </message>
    <message>
        <source>VRMLファイル(*.wrl *.wrz);;すべてのファイル(*)</source>
        <translation>VRML files (*.wrl *.wrz);;All files (*)</translation>
    </message>
    <message>
        <source>矢印・Page Up/Down: 選択を動かす</source>
        <translation>Arrows, Page Up/Down: move the selection</translation>
    </message>
    <message>
        <source>選んだ部品全体の大きさ (x × y × z)</source>
        <translation>Size of the selected components together (x × y × z)</translation>
    </message>
    <message>
        <source>グリッド</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>グリッドに合わせる(&amp;N)</source>
        <translation>S&amp;nap to Grid</translation>
    </message>
    <message>
        <source>グリッドの間隔: 矢印キーで動かす量、位置を合わせる間隔</source>
        <translation>Grid step: how far the arrow keys move, and the spacing moves snap to</translation>
    </message>
    <message>
        <source>左へ動かす</source>
        <translation>Move Left</translation>
    </message>
    <message>
        <source>選んだ部品をグリッド 1 つ分左へ動かします (←)</source>
        <translation>Moves the selected components one grid step left (←)</translation>
    </message>
    <message>
        <source>右へ動かす</source>
        <translation>Move Right</translation>
    </message>
    <message>
        <source>選んだ部品をグリッド 1 つ分右へ動かします (→)</source>
        <translation>Moves the selected components one grid step right (→)</translation>
    </message>
    <message>
        <source>下へ動かす</source>
        <translation>Move Down</translation>
    </message>
    <message>
        <source>選んだ部品をグリッド 1 つ分下へ動かします (↓)</source>
        <translation>Moves the selected components one grid step down (↓)</translation>
    </message>
    <message>
        <source>上へ動かす</source>
        <translation>Move Up</translation>
    </message>
    <message>
        <source>選んだ部品をグリッド 1 つ分上へ動かします (↑)</source>
        <translation>Moves the selected components one grid step up (↑)</translation>
    </message>
    <message>
        <source>奥へ動かす</source>
        <translation>Move Away</translation>
    </message>
    <message>
        <source>選んだ部品をグリッド 1 つ分奥へ動かします (Page Down)</source>
        <translation>Moves the selected components one grid step away from the view (Page Down)</translation>
    </message>
    <message>
        <source>手前へ動かす</source>
        <translation>Move Closer</translation>
    </message>
    <message>
        <source>選んだ部品をグリッド 1 つ分手前へ動かします (Page Up)</source>
        <translation>Moves the selected components one grid step toward the view (Page Up)</translation>
    </message>
    <message>
        <source>大きさ %1 × %2 × %3</source>
        <translation>Size %1 × %2 × %3</translation>
    </message>
    <message>
        <source>移動をグリッドに、回転を 15° に、拡大縮小を 0.1 刻みに合わせます (ドラッグ中 Ctrl: 合わせない)</source>
        <translation>Moves land on the grid, turns go in 15°, sizes in steps of 0.1 (Ctrl while dragging: freely)</translation>
    </message>
    <message>
        <source>ローカル軸(&amp;L)</source>
        <translation>Local &amp;Axes</translation>
    </message>
    <message>
        <source>部品自身の軸に沿って移動・回転します (オフ: ワールドの軸)</source>
        <translation>Move and turn along the component's own axes (off: the world's)</translation>
    </message>
    <message>
        <source>選択(&amp;Q)</source>
        <translation>Se&amp;lect</translation>
    </message>
    <message>
        <source>クリックで部品を選びます (Q)</source>
        <translation>Click to select components (Q)</translation>
    </message>
    <message>
        <source>移動(&amp;W)</source>
        <translation>&amp;Move</translation>
    </message>
    <message>
        <source>矢印・四角のハンドルか選んだ部品をドラッグして動かします (W)</source>
        <translation>Drag the arrows, the squares or a selected shape to move (W)</translation>
    </message>
    <message>
        <source>回転(&amp;E)</source>
        <translation>&amp;Turn</translation>
    </message>
    <message>
        <source>輪のハンドルをドラッグして回します (E)</source>
        <translation>Drag a ring to turn (E)</translation>
    </message>
    <message>
        <source>拡大縮小(&amp;R)</source>
        <translation>&amp;Size</translation>
    </message>
    <message>
        <source>軸のハンドルで軸ごとに、中央の箱で全体を拡大縮小します (R)</source>
        <translation>Drag an axis handle to size along it, the middle box to size evenly (R)</translation>
    </message>
    <message>
        <source>測定(&amp;M)</source>
        <translation>M&amp;easure</translation>
    </message>
    <message>
        <source>2 つの点をクリックして距離を測ります (M、Esc: 消す)</source>
        <translation>Click two points to measure the distance between them (M, Esc: clear)</translation>
    </message>
    <message>
        <source>ツール(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
</context>
<context>
    <name>frmGeometrySelect</name>
    <message>
        <source>図形の選択</source>
        <translation>Choose a Shape</translation>
    </message>
    <message>
        <source>円錐(&amp;C)</source>
        <translation>&amp;Cone</translation>
    </message>
    <message>
        <source>円柱(&amp;Y)</source>
        <translation>C&amp;ylinder</translation>
    </message>
    <message>
        <source>球(&amp;S)</source>
        <translation>&amp;Sphere</translation>
    </message>
    <message>
        <source>箱(&amp;B)</source>
        <translation>&amp;Box</translation>
    </message>
    <message>
        <source>別ファイル(&amp;F)</source>
        <translation>External &amp;file</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>Quillon(*.qln);;すべてのファイル(*)</source>
        <translation>Plovera scenes (*.qln);;All files (*)</translation>
    </message>
    <message>
        <source>VRMLファイル(*.wrl);;すべてのファイル(*)</source>
        <translation>VRML files (*.wrl);;All files (*)</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>やり直し(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>新規作成(&amp;N)</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>VRMLファイルの作成(&amp;E)...</source>
        <translation>Export &amp;VRML...</translation>
    </message>
    <message>
        <source>VRMLファイルから読み込む(&amp;I)...</source>
        <translation>&amp;Import VRML...</translation>
    </message>
    <message>
        <source>エクスポート(&amp;P)...</source>
        <translation>Export &amp;Meshes...</translation>
    </message>
    <message>
        <source>最近使ったファイル(&amp;R)</source>
        <translation>&amp;Recent Files</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>複製(&amp;D)</source>
        <translation>&amp;Duplicate</translation>
    </message>
    <message>
        <source>上へ移動(&amp;K)</source>
        <translation>Mo&amp;ve Up</translation>
    </message>
    <message>
        <source>下へ移動(&amp;J)</source>
        <translation>Move Do&amp;wn</translation>
    </message>
    <message>
        <source>すべて選択(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>プレビュー(&amp;P)</source>
        <translation>&amp;Preview</translation>
    </message>
    <message>
        <source>部品(&amp;G)</source>
        <translation>&amp;Components</translation>
    </message>
    <message>
        <source>追加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>読み込み(&amp;I)...</source>
        <translation>&amp;Import...</translation>
    </message>
    <message>
        <source>密着させて追加(&amp;A)</source>
        <translation>Add in &amp;Contact</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;V)</source>
        <translation>&amp;About Plovera</translation>
    </message>
    <message>
        <source>部品</source>
        <translation>Components</translation>
    </message>
    <message>
        <source>プロパティ</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>(無題)</source>
        <translation>(Untitled)</translation>
    </message>
    <message>
        <source>部品の名前を入れてください。<byte value="xd"/>
(空白にするとキャンセルされます)</source>
        <translation>Enter the component&apos;s name.<byte value="xd"/>
(Leave it empty to cancel)</translation>
    </message>
    <message>
        <source>名前の入力</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>部品 %1</source>
        <translation>Component %1</translation>
    </message>
    <message>
        <source>削除しますか？</source>
        <translation>Delete the component?</translation>
    </message>
    <message>
        <source>選択した %1 個の部品を削除しますか？</source>
        <translation>Delete the %1 selected components?</translation>
    </message>
    <message>
        <source>現在作成中のファイルの内容は消えますが、よろしいですか？</source>
        <translation>The scene you are working on will be discarded. Continue?</translation>
    </message>
    <message>
        <source>ファイルを開く</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>ファイル「%1」が見つかりません。最近使ったファイルの一覧から外します。</source>
        <translation>The file &quot;%1&quot; cannot be found. It has been removed from the list of recent files.</translation>
    </message>
    <message>
        <source>ファイルを保存する</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>VRMLファイルの出力</source>
        <translation>Export VRML File</translation>
    </message>
    <message>
        <source>VRMLファイルの読み込み</source>
        <translation>Import VRML File</translation>
    </message>
    <message>
        <source>変更されています。保存しますか？</source>
        <translation>The scene has changed. Save it?</translation>
    </message>
</context>
<context>
    <name>frmMakeColor</name>
    <message>
        <source>色の作成</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>赤(&amp;R)：</source>
        <translation>&amp;Red:</translation>
    </message>
    <message>
        <source>緑(&amp;G)：</source>
        <translation>&amp;Green:</translation>
    </message>
    <message>
        <source>青(&amp;B)：</source>
        <translation>&amp;Blue:</translation>
    </message>
    <message>
        <source>有効(&amp;E)</source>
        <translation>&amp;Enabled</translation>
    </message>
    <message>
        <source>リアルタイムプレビュー(&amp;R)</source>
        <translation>Live &amp;preview</translation>
    </message>
</context>
<context>
    <name>frmPreview</name>
    <message>
        <source>プレビュー</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>
クリックすると警告の一覧を開きます</source>
        <translation>
Click to open the list of warnings</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>エディタをアクティブ(&amp;E)</source>
        <translation>Activate &amp;Editor</translation>
    </message>
    <message>
        <source>最新の情報に更新(&amp;R)</source>
        <translation>&amp;Reload</translation>
    </message>
    <message>
        <source>全体を表示(&amp;A)</source>
        <translation>View &amp;All</translation>
    </message>
    <message>
        <source>警告の一覧(&amp;W)</source>
        <translation>&amp;Warnings</translation>
    </message>
    <message>
        <source>画像として保存(&amp;S)...</source>
        <translation>&amp;Save as Picture...</translation>
    </message>
    <message>
        <source>軸とグリッド(&amp;G)</source>
        <translation>Axes and &amp;Grid</translation>
    </message>
</context>
<context>
    <name>frmTexture</name>
    <message>
        <source>テクスチャの設定</source>
        <translation>Texture</translation>
    </message>
    <message>
        <source>画像ファイルのアドレス(&amp;U)：</source>
        <translation>&amp;URL of the image file:</translation>
    </message>
    <message>
        <source>水平方向への繰り返し(repeat&amp;S)：</source>
        <translation>Repeat horizontally (repeat&amp;S):</translation>
    </message>
    <message>
        <source>垂直方向への繰り返し(repeat&amp;T)：</source>
        <translation>Repeat vertically (repeat&amp;T):</translation>
    </message>
    <message>
        <source>無効</source>
        <translation>Unset</translation>
    </message>
    <message>
        <source>有効(&amp;E)</source>
        <translation>&amp;Enabled</translation>
    </message>
</context>
<context>
    <name>frmTransparency</name>
    <message>
        <source>透明度の入力</source>
        <translation>Transparency</translation>
    </message>
    <message>
        <source>透明度(&amp;T)：</source>
        <translation>&amp;Transparency:</translation>
    </message>
    <message>
        <source>有効(&amp;E)</source>
        <translation>&amp;Enabled</translation>
    </message>
</context>
<context>
    <name>frmVerinfo</name>
    <message>
        <source>バージョン情報</source>
        <translation>About Plovera</translation>
    </message>
</context>
<context>
    <name>frmWarnings</name>
    <message>
        <source>警告の一覧</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>frmXYZ</name>
    <message>
        <source>座標の入力：図形 1 - 位置</source>
        <translation>Coordinates</translation>
    </message>
    <message>
        <source>X(&amp;X)：</source>
        <translation>&amp;X:</translation>
    </message>
    <message>
        <source>Y(&amp;Y)：</source>
        <translation>&amp;Y:</translation>
    </message>
    <message>
        <source>Z(&amp;Z)：</source>
        <translation>&amp;Z:</translation>
    </message>
    <message>
        <source>有効(&amp;E)</source>
        <translation>&amp;Enabled</translation>
    </message>
</context>
<context>
    <name>frmXYZS</name>
    <message>
        <source>回転方向・倍率の入力</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>X(&amp;X)：</source>
        <translation>&amp;X:</translation>
    </message>
    <message>
        <source>Y(&amp;Y)：</source>
        <translation>&amp;Y:</translation>
    </message>
    <message>
        <source>Z(&amp;Z)：</source>
        <translation>&amp;Z:</translation>
    </message>
    <message>
        <source>回転率(&amp;S)：</source>
        <translation>Angle in radians (&amp;S):</translation>
    </message>
    <message>
        <source>有効(&amp;E)</source>
        <translation>&amp;Enabled</translation>
    </message>
    <message>
        <source>リアルタイムプレビュー(&amp;R)</source>
        <translation>Live &amp;preview</translation>
    </message>
</context>
</TS>
