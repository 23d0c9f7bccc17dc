import QtQuick

// Carries a text payload in a drag, with a picture of `picture` under the
// pointer. Without a picture of its own the X11 drag shows nothing but the
// pointer. A grab is asynchronous and must be ready when the drag starts, so
// the owner takes the picture while the pointer rests over it.
Item {
    id: source
    required property Item picture
    property string payload
    property int actions: Qt.CopyAction

    objectName: "dragSource"

    function takePicture() {
        if (!picture || picture.width <= 0 || picture.height <= 0)
            return
        // The drag loads the picture as soon as it is handed over, while the
        // grab, which lives only for this call, is still there.
        picture.grabToImage(result => carrier.Drag.imageSource = result.url)
    }

    // Starts the drag, holding the picture where `position` (in `from`'s
    // coordinates) picked it up. Call it from a handler's change of state, not
    // a binding: the drag runs an event loop of its own, inside which the
    // handler lets go, and a binding would be re-entered.
    function start(from, position) {
        const at = from.mapToItem(picture, position)
        carrier.Drag.hotSpot = Qt.point(Math.max(0, Math.min(at.x, picture.width)),
                                        Math.max(0, Math.min(at.y, picture.height)))
        carrier.Drag.active = true
    }

    Item {
        id: carrier
        objectName: "dragCarrier"
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: source.actions
        Drag.mimeData: ({ "text/plain": source.payload })
    }
}
