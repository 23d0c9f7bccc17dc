import QtQuick

// Takes a dropped widget payload: `take` gets the dropped texts and answers
// whether the drop was taken.
DropArea {
    property var take: function(strings) { return false }
    onDropped: (drop) => {
        const ok = take(drop.hasText ? [drop.text] : [])
        drop.accepted = ok
        if (ok)
            drop.acceptProposedAction()
    }
}
